#pragma once
// Printers of a CUPS server, or one virtual printer that writes every job to a PDF file
// (for tests and "print to file"). A job is drawn into a PDF file (QPdfWriter: Qt's printer
// classes are not used, since every one of them asks the print server for its default
// printer on the calling thread, without a bound); for a queue that file is a temporary one
// without a name (nothing is left of it after a crash), then sent to the server with the
// copies, collation, two-sided printing, paper, pages per sheet and colour of the settings
// record, and a job the server does not take is reported by endDoc.
// The queue list is read once per print system, off the GUI thread and with a bounded
// wait, and read again by refreshPrinters and when a printer it lacks is chosen. Paper bins cannot be chosen through CUPS, so
// the settings record never offers them. Without a QGuiApplication (a headless engine) the
// list of printers is empty.
#include "platform/print/CupsServer.h"
#include "platform/print/Printer.h"

#include <QPageLayout>
#include <QPainter>

#include <mutex>
#include <optional>

class QPdfWriter;

namespace platform::sys {
class TempFile;
}

namespace platform::print {

// The queues of one server: read at the first request, again on refresh. Shared by the
// printers of a print system; safe to use from several threads, and from the events that
// the GUI thread handles while it waits for the server.
class PrintQueues
{
public:
    explicit PrintQueues(CupsServer server) : m_server(std::move(server)) {}
    const CupsServer &server() const { return m_server; }
    PrintQueueList list();
    PrintQueueList refresh();

private:
    CupsServer m_server;
    std::recursive_mutex m_mutex;
    std::optional<PrintQueueList> m_list;
};

class QtPrinter : public Printer
{
public:
    // The queues of a server, its default one in use.
    explicit QtPrinter(std::shared_ptr<PrintQueues> queues);
    // One printer named "PDF" that writes each job to pdfPath (overwritten per job).
    explicit QtPrinter(const QString &pdfPath);
    ~QtPrinter() override;
    QtPrinter(const QtPrinter &) = delete;
    QtPrinter &operator=(const QtPrinter &) = delete;

    QStringList printers() const override { return m_names; }
    void refreshPrinters() override;
    QString selectedPrinter() const override { return m_selected; }
    bool selectPrinter(const QString &name) override;
    QString deviceName() const override;
    QString driverName() const override;
    QString portName() const override;
    DeviceMode deviceMode() const override;
    void setDeviceMode(const DeviceMode &mode) override;
    void resetDeviceMode() override;
    QList<int> paperCodes() const override;
    QList<QSizeF> paperSizes() const override;
    QSize resolution() const override;
    QSize physicalPageSize() const override;
    QPoint physicalOffset() const override;
    QString title() const override { return m_title; }
    void setTitle(const QString &title) override;
    bool beginDoc() override;
    void newPage() override;
    bool endDoc() override;
    void abort() override;
    bool cancelSentJob() override;
    bool printing() const override { return m_painter.isActive(); }
    QPainter *painter() override { return m_painter.isActive() ? &m_painter : nullptr; }
    void setNextPageSize(const QSizeF &millimetres) override;
    QString errorString() const override { return m_error; }

private:
    // The queue in use; null for the PDF printer, without queues, when the chosen one is not
    // listed, or when none is chosen and the server names no default.
    const PrintQueue *queue() const;
    void takeList(const PrintQueueList &list);
    quint32 supportedFields() const;
    // The settings of the queue in use as it comes (its paper and orientation).
    DeviceMode defaultMode() const;
    // The sheet of the pages begun from now on, turned as the settings say.
    QPageLayout pageLayout() const;

    QString m_pdfPath;
    std::shared_ptr<PrintQueues> m_queues;
    PrintQueueList m_list;
    QStringList m_names;
    QString m_selected;
    QString m_title;
    QString m_error;
    DeviceMode m_mode;
    QSizeF m_paper; // millimetres, portrait
    std::unique_ptr<platform::sys::TempFile> m_jobFile;
    QSizeF m_jobPaper; // millimetres, of the job's first page as turned
    QString m_sentQueue; // where the last job went, and its number there (0: none)
    int m_sentJob = 0;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};

// The queues of a CUPS server (by default the user's).
class QtPrintSystem : public PrintSystem
{
public:
    explicit QtPrintSystem(CupsServer server = CupsServer());
    std::shared_ptr<Printer> standardPrinter() override;
    std::unique_ptr<Printer> createPrinter() override;

private:
    std::shared_ptr<PrintQueues> m_queues;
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
