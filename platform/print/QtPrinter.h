#pragma once
// Printers through Qt PrintSupport: the system's print queues (CUPS), or one virtual
// printer that writes every job to a PDF file (for tests and "print to file"). Paper bins
// cannot be chosen through CUPS, so the settings record never offers them. Without a
// QGuiApplication (a headless engine) the list of printers is empty.
#include "platform/print/Printer.h"

#include <QPainter>

class QPrinter;

namespace platform::print {

// The settings record of a QPrinter: base with the values Qt knows (paper, orientation,
// copies, collation, colour, resolution, duplex) replaced by the printer's.
DeviceMode deviceModeOf(const QPrinter &printer, const DeviceMode &base);
// Puts the values of mode onto printer, for the fields in both mode.fields and supported.
void applyDeviceMode(QPrinter &printer, const DeviceMode &mode, quint32 supported);

class QtPrinter : public Printer
{
public:
    // The system's printers, the default one selected.
    QtPrinter();
    // One printer named "PDF" that writes each job to pdfPath (overwritten per job).
    explicit QtPrinter(const QString &pdfPath);
    ~QtPrinter() override;
    QtPrinter(const QtPrinter &) = delete;
    QtPrinter &operator=(const QtPrinter &) = delete;

    QStringList printers() const override;
    int printerIndex() const override { return m_index; }
    void setPrinterIndex(int index) override;
    QString deviceName() const override;
    QString driverName() const override;
    QString portName() const override;
    DeviceMode deviceMode() const override;
    void setDeviceMode(const DeviceMode &mode) override;
    void resetDeviceMode() override;
    QList<int> paperCodes() const override;
    QSize resolution() const override;
    QSize physicalPageSize() const override;
    QPoint physicalOffset() const override;
    QString title() const override { return m_title; }
    void setTitle(const QString &title) override;
    bool beginDoc() override;
    void newPage() override;
    void endDoc() override;
    void abort() override;
    bool printing() const override { return m_painter.isActive(); }
    QPainter *painter() override { return m_painter.isActive() ? &m_painter : nullptr; }
    void setNextPageSize(const QSizeF &millimetres) override;

private:
    // The Qt printer of the selected queue, made when first needed.
    QPrinter &qprinter() const;
    quint32 supportedFields() const;
    bool supportsDuplex() const;

    QString m_pdfPath;
    QStringList m_names;
    int m_index = -1;
    QString m_title;
    mutable std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
};

// The system's printers.
class QtPrintSystem : public PrintSystem
{
public:
    std::shared_ptr<Printer> standardPrinter() override;
    std::unique_ptr<Printer> createPrinter() override;

private:
    std::shared_ptr<Printer> m_standard;
};

// Every printer writes PDF files to one path.
class PdfPrintSystem : public PrintSystem
{
public:
    explicit PdfPrintSystem(const QString &pdfPath) : m_path(pdfPath) {}
    std::shared_ptr<Printer> standardPrinter() override;
    std::unique_ptr<Printer> createPrinter() override;

private:
    QString m_path;
    std::shared_ptr<Printer> m_standard;
};

} // namespace platform::print
