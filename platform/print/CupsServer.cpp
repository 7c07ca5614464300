#include "platform/print/CupsServer.h"

#include "platform/print/DeviceMode.h"
#include "platform/sys/OutputFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cups/cups.h>
#include <cups/pwg.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace platform::print {

namespace {

// Runs work on a thread of its own and waits for it. On the GUI thread the wait keeps
// timers and painting going; user input waits, so that nothing is started twice meanwhile.
template <typename Result, typename Work>
Result offThread(Work work)
{
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> done = task.get_future();
    std::thread worker(std::move(task));
    const QCoreApplication *app = QCoreApplication::instance();
    const bool guiThread = app && QThread::currentThread() == app->thread();
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (guiThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    return done.get();
}

struct HttpClose {
    void operator()(http_t *http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// The end of one request to the server (its list, or a job): every wait of the request
// looks at it in short slices and gives up once it has passed, so that the request as a
// whole costs at most the bound, however many waits it makes.
using Deadline = std::chrono::steady_clock::time_point;
constexpr double kWaitSliceSeconds = 0.1;

int beforeDeadline(http_t *, void *deadline)
{
    return std::chrono::steady_clock::now() < *static_cast<const Deadline *>(deadline) ? 1 : 0;
}

QString lastError() { return QString::fromUtf8(cupsLastErrorString()); }

// Why a request on http failed: the server's own answer when it gave one (a printer it
// does not know, a queue that refuses jobs), else the connection's error (a wait that ran
// out, after which the IPP status still reads "successful").
QString failure(http_t *http, int waitMs)
{
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return QStringLiteral("yazıcı sunucuda bulunamadı (%1)").arg(lastError());
    const int error = httpError(http);
    if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_INTERNAL)
        return lastError();
    if (error == ETIMEDOUT || error == EAGAIN)
        return QStringLiteral("%1 sn içinde yanıt gelmedi").arg(waitMs / 1000.0);
    if (error)
        return sys::OutputFiles::reason(error);
    return lastError();
}

// CUPS names of the page orders of several pages on a sheet, by DeviceMode's code.
const char *pageOrderKeyword(int order)
{
    static const char *const keywords[pageorder::Count] = {"lrtb", "lrbt", "rltb", "rlbt",
                                                           "tblr", "tbrl", "btlr", "btrl"};
    return order >= 0 && order < pageorder::Count ? keywords[order] : keywords[0];
}

// A connection whose waits end at the deadline, waitMs from now; null (and the reason)
// when none opens.
Http connectTo(const QString &address, int waitMs, Deadline &deadline, QString &error)
{
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    QByteArray host = address.toUtf8();
    int port = ippPort();
    if (host.isEmpty())
        host = cupsServer();
    if (!host.startsWith('/')) {
        const int colon = host.lastIndexOf(':');
        if (colon > 0 && !host.contains(']')) {
            port = host.mid(colon + 1).toInt();
            host.truncate(colon);
        }
    }
    Http http(httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, waitMs, nullptr));
    if (!http) {
        // The library says "Host is down" whatever the cause (no socket, a refusal, no answer).
        error = QStringLiteral("bağlantı kurulamadı");
        return nullptr;
    }
    httpSetTimeout(http.get(), kWaitSliceSeconds, beforeDeadline, &deadline);
    return http;
}

QSizeF mediaMillimetres(const char *keyword)
{
    if (!keyword)
        return {};
    pwg_media_t *media = pwgMediaForPWG(keyword);
    if (!media)
        media = pwgMediaForLegacy(keyword);
    if (!media)
        media = pwgMediaForPPD(keyword);
    return media ? QSizeF(media->width / 100.0, media->length / 100.0) : QSizeF();
}

// The printer groups of a CUPS-Get-Printers answer.
QList<PrintQueue> queuesOf(ipp_t *response)
{
    QList<PrintQueue> queues;
    PrintQueue queue;
    const auto close = [&] {
        if (!queue.name.isEmpty())
            queues.append(queue);
        queue = PrintQueue{};
    };
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char *name = ippGetName(a);
        if (!name) { // group separator
            close();
            continue;
        }
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER)
            continue;
        const QByteArray n(name);
        if (n == "printer-name") {
            queue.name = QString::fromUtf8(ippGetString(a, 0, nullptr));
        } else if (n == "printer-make-and-model") {
            queue.makeAndModel = QString::fromUtf8(ippGetString(a, 0, nullptr));
        } else if (n == "media-default") {
            queue.defaultPaper = mediaMillimetres(ippGetString(a, 0, nullptr));
        } else if (n == "media-supported") {
            for (int i = 0; i < ippGetCount(a); ++i) {
                const QSizeF mm = mediaMillimetres(ippGetString(a, i, nullptr));
                if (!mm.isEmpty() && !queue.papers.contains(mm))
                    queue.papers.append(mm);
            }
        } else if (n == "sides-supported") {
            for (int i = 0; i < ippGetCount(a); ++i)
                queue.duplex = queue.duplex || QByteArray(ippGetString(a, i, nullptr)).startsWith("two-sided");
        } else if (n == "orientation-requested-default") {
            const int value = ippGetInteger(a, 0);
            queue.defaultLandscape = value == IPP_ORIENT_LANDSCAPE || value == IPP_ORIENT_REVERSE_LANDSCAPE;
        }
    }
    close();
    return queues;
}

PrintQueueList readQueuesNow(const QString &address, int waitMs)
{
    PrintQueueList list;
    Deadline deadline;
    const Http http = connectTo(address, waitMs, deadline, list.error);
    if (!http)
        return list;
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char *const wanted[] = {"printer-name", "printer-make-and-model", "media-default",
                                         "media-supported", "sides-supported", "orientation-requested-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    // A server without printers answers "not found".
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return list;
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        list.error = failure(http.get(), waitMs);
        return list;
    }
    list.queues = queuesOf(response.get());
    if (const char *name = cupsGetDefault2(http.get()))
        list.defaultQueue = QString::fromUtf8(name);
    return list;
}

PrintJobResult submitNow(const QString &address, int waitMs, const PrintJobRequest &job)
{
    PrintJobResult result;
    Deadline deadline;
    const Http http = connectTo(address, waitMs, deadline, result.error);
    if (!http)
        return result;
    // A large job may take longer to send than the bound: one more millisecond a kilobyte.
    deadline += std::chrono::milliseconds(QFileInfo(job.pdfFile).size() / 1024);
    cups_option_t *options = nullptr;
    int count = 0;
    count = cupsAddOption("copies", QByteArray::number(std::max(job.copies, 1)).constData(), count, &options);
    count = cupsAddOption("multiple-document-handling",
                          job.collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
                          count, &options);
    if (job.twoSided) {
        const char *sides = job.duplex == duplex::Vertical     ? CUPS_SIDES_TWO_SIDED_PORTRAIT
                            : job.duplex == duplex::Horizontal ? CUPS_SIDES_TWO_SIDED_LANDSCAPE
                                                               : CUPS_SIDES_ONE_SIDED;
        count = cupsAddOption("sides", sides, count, &options);
    }
    if (!job.paper.isEmpty()) {
        // The page may be turned; the media is named in portrait.
        const QSizeF mm = job.paper.width() > job.paper.height() ? job.paper.transposed() : job.paper;
        if (pwg_media_t *media = pwgMediaForSize(int(mm.width() * 100 + 0.5), int(mm.height() * 100 + 0.5)))
            count = cupsAddOption("media", media->pwg, count, &options);
    }
    if (job.pagesPerSheet > 1) {
        count = cupsAddOption("number-up", QByteArray::number(job.pagesPerSheet).constData(), count, &options);
        count = cupsAddOption("number-up-layout", pageOrderKeyword(job.pageOrder), count, &options);
    }
    if (job.monochrome)
        count = cupsAddOption("print-color-mode", "monochrome", count, &options);
    // One Print-Job request to the queue itself, so that the server's answer (a queue it
    // does not know, one that refuses jobs) is what is reported, after one bounded wait.
    const QByteArray queue = job.queue.toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.constData());
    ipp_t *request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job.title.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
    cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    cupsFreeOptions(count, options);
    const Ipp response(cupsDoFileRequest(http.get(), request, ("/printers/" + queue).constData(),
                                                 job.pdfFile.toUtf8().constData()));
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER))
            result.jobId = ippGetInteger(id, 0);
        return result;
    }
    result.error = failure(http.get(), waitMs);
    // The job may lie in the server's socket and print once the server goes on.
    result.outcomeUnknown = httpError(http.get()) == ETIMEDOUT;
    return result;
}

QString cancelJobNow(const QString &address, int waitMs, const QString &queue, int jobId)
{
    QString error;
    Deadline deadline;
    const Http http = connectTo(address, waitMs, deadline, error);
    if (!http)
        return error;
    if (cupsCancelJob2(http.get(), queue.toUtf8().constData(), jobId, 0) == IPP_STATUS_OK)
        return QString();
    return failure(http.get(), waitMs);
}

} // namespace

CupsServer::CupsServer(QString address, int waitMs)
    : m_address(std::move(address))
    , m_waitMs(waitMs)
{
}

QString CupsServer::address() const
{
    return m_address.isEmpty() ? QString::fromUtf8(cupsServer()) : m_address;
}

PrintQueueList CupsServer::readQueues() const
{
    const QString address = m_address;
    const int waitMs = m_waitMs;
    return offThread<PrintQueueList>([address, waitMs] { return readQueuesNow(address, waitMs); });
}

PrintJobResult CupsServer::submit(const PrintJobRequest &job) const
{
    const QString address = m_address;
    const int waitMs = m_waitMs;
    return offThread<PrintJobResult>([address, waitMs, job] { return submitNow(address, waitMs, job); });
}

QString CupsServer::cancelJob(const QString &queue, int jobId) const
{
    const QString address = m_address;
    const int waitMs = m_waitMs;
    return offThread<QString>([address, waitMs, queue, jobId] { return cancelJobNow(address, waitMs, queue, jobId); });
}

} // namespace platform::print
