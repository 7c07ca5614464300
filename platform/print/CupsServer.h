#pragma once
// The CUPS print server: its queues with their defaults and capabilities, and print jobs
// sent to a queue as PDF files. Every call runs on a worker thread, on its own connection
// whose waits are bounded, while a calling GUI thread keeps handling its timers and paint
// events (user input waits); a server that does not answer within the bound is reported
// as an error, never waited for. Paper sizes are in millimetres, portrait.
#include <QList>
#include <QSizeF>
#include <QString>

namespace platform::print {

struct PrintQueue {
    QString name;
    QString makeAndModel;
    QSizeF defaultPaper;            // empty when the queue names none
    bool defaultLandscape = false;
    QList<QSizeF> papers;
    bool duplex = false;            // offers two-sided printing
};

struct PrintQueueList {
    QList<PrintQueue> queues;
    QString defaultQueue;           // empty when the server names none
    QString error;                  // why the server could not be asked; empty when it answered
};

// One job: a PDF file and the choices that travel with it.
struct PrintJobRequest {
    QString queue;
    QString pdfFile;
    QString title;
    int copies = 1;
    bool collate = false;
    int duplex = 1;                 // DeviceMode's duplex code; sent only when twoSided
    bool twoSided = false;          // the queue offers two-sided printing
    QSizeF paper;                   // size of the first page; empty sends none
    int pagesPerSheet = 1;          // number-up
    int pageOrder = 0;              // DeviceMode's pageorder code, sent with pagesPerSheet > 1
    bool monochrome = false;
};

// What became of a job: error is empty when the server took it, else the server's reason
// (or why it could not be asked). When the server stopped answering after the job was
// sent, nobody knows whether it will print: outcomeUnknown says so.
struct PrintJobResult {
    QString error;
    bool outcomeUnknown = false;
    int jobId = 0;                  // the server's number of a job it took
};

class CupsServer
{
public:
    // address: a host, host:port or socket path; empty means the user's server (CUPS_SERVER,
    // client.conf or the local one). waitMs bounds each wait for the server.
    explicit CupsServer(QString address = {}, int waitMs = 3000);

    QString address() const;
    PrintQueueList readQueues() const;
    PrintJobResult submit(const PrintJobRequest &job) const;
    // Cancels a job the server took (jobId from submit) on queue; empty when the server did,
    // else its reason.
    QString cancelJob(const QString &queue, int jobId) const;

private:
    QString m_address;
    int m_waitMs;
};

} // namespace platform::print
