#pragma once
// A printer for logic tests: a configurable list, settings record and capabilities, and
// jobs painted into images (one per page) while every call is logged in order.
#include "platform/print/Printer.h"

#include <QImage>
#include <QPainter>

namespace platform::print {

class FakePrinter : public Printer
{
public:
    struct Setup {
        QStringList printers{QStringLiteral("Fake")};
        DeviceMode mode;
        QList<int> paperCodes;
        QSize resolution{96, 96};
        QSize physicalPageSize{794, 1123}; // A4 at 96 dpi
        QPoint physicalOffset;
    };

    explicit FakePrinter(Setup setup);
    FakePrinter() : FakePrinter(Setup{}) {}
    ~FakePrinter() override;

    QStringList printers() const override { return m_setup.printers; }
    void refreshPrinters() override { m_log.append(QStringLiteral("refreshPrinters")); }
    QString selectedPrinter() const override { return m_selected; }
    bool selectPrinter(const QString &name) override;
    QString deviceName() const override;
    QString driverName() const override { return QStringLiteral("fake-driver"); }
    QString portName() const override { return QStringLiteral("fake-port"); }
    DeviceMode deviceMode() const override { return m_mode; }
    void setDeviceMode(const DeviceMode &mode) override;
    void resetDeviceMode() override;
    QList<int> paperCodes() const override { return m_setup.paperCodes; }
    QList<QSizeF> paperSizes() const override;
    QSize resolution() const override { return m_setup.resolution; }
    QSize physicalPageSize() const override { return m_setup.physicalPageSize; }
    QPoint physicalOffset() const override { return m_setup.physicalOffset; }
    QString title() const override { return m_title; }
    void setTitle(const QString &title) override { m_title = title; }
    bool beginDoc() override;
    void newPage() override;
    bool endDoc() override;
    void abort() override;
    bool printing() const override { return m_painter.isActive(); }
    QPainter *painter() override { return m_painter.isActive() ? &m_painter : nullptr; }
    void setNextPageSize(const QSizeF &millimetres) override;
    QString errorString() const override { return m_error; }

    // What happened: "beginDoc <title>", "newPage", "endDoc", "abort", "setDeviceMode",
    // "selectPrinter <name>", "refreshPrinters", "resetDeviceMode", "setNextPageSize <w>x<h>".
    const QStringList &log() const { return m_log; }
    // Settings records handed in by setDeviceMode, in order.
    const QList<DeviceMode> &handedModes() const { return m_handed; }
    // Pages of finished (not aborted) jobs.
    const QList<QImage> &pages() const { return m_pages; }
    // Makes the next beginDoc fail.
    void failNextBeginDoc() { m_failBegin = true; }
    // Makes the next endDoc lose its job with this reason.
    void loseNextJob(const QString &reason) { m_loseReason = reason; }

private:
    void startImage();

    Setup m_setup;
    DeviceMode m_mode;
    QString m_selected;
    QString m_title;
    QStringList m_log;
    QList<DeviceMode> m_handed;
    QList<QImage> m_pages;
    QList<QImage> m_job;
    QImage m_image;
    QPainter m_painter;
    bool m_failBegin = false;
    QString m_loseReason;
    QString m_error;
};

// Hands out FakePrinters made from one setup; the standard printer is created once.
class FakePrintSystem : public PrintSystem
{
public:
    explicit FakePrintSystem(FakePrinter::Setup setup) : m_setup(std::move(setup)) {}
    std::shared_ptr<Printer> standardPrinter() override;
    std::unique_ptr<Printer> createPrinter() override;
    std::shared_ptr<FakePrinter> standardFake();

private:
    FakePrinter::Setup m_setup;
    std::shared_ptr<FakePrinter> m_standard;
};

} // namespace platform::print
