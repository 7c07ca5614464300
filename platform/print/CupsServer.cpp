#include "platform/print/CupsServer.h"

#include "platform/print/DeviceMode.h"
#include "platform/sys/OutputFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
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

// The wait, for a message: whole seconds, at least one.
QString seconds(std::chrono::steady_clock::duration waited)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
    return QString::number(std::max<long long>(1, (ms + 500) / 1000));
}

// A server killed or restarted in the middle of a request: the socket breaks, or the
// answer ends before it began.
bool connectionLost(int error, ipp_status_t status)
{
    return error == EPIPE || error == ECONNRESET || error == ECONNABORTED || error == ENOTCONN
        || (error == 0 && status == IPP_STATUS_ERROR_INTERNAL);
}

// Why a request on http failed: the server's own answer when it gave one (a printer it
// does not know, a queue that refuses jobs), else the connection's error (a wait that ran
// out, after which the IPP status still reads "successful"; a server gone in the middle).
// waited: how long the request went on.
QString failure(http_t *http, std::chrono::steady_clock::duration waited)
{
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return QStringLiteral("yazıcı sunucuda bulunamadı (%1)").arg(lastError());
    const int error = httpError(http);
    if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_INTERNAL)
        return lastError();
    if (error == ETIMEDOUT || error == EAGAIN)
        return QStringLiteral("%1 sn içinde yanıt gelmedi").arg(seconds(waited));
    if (connectionLost(error, status))
        return QStringLiteral("yazıcı sunucusuyla bağlantı koptu");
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

// The size of a paper named by a queue: a PWG name (self-describing ones such as
// "custom_148.52x209.9mm_148.52x209.9mm" included), a legacy or PPD name ("A5", "Letter",
// "w288h432" in points). Ranges of sizes ("custom_min_...", "roll_max_...") are no paper.
QSizeF mediaMillimetres(const char *keyword)
{
    if (!keyword)
        return {};
    const QByteArray name(keyword);
    if (name.contains("_min_") || name.contains("_max_"))
        return {};
    static const QRegularExpression points(QStringLiteral("^w(\\d+(?:\\.\\d+)?)h(\\d+(?:\\.\\d+)?)$"));
    if (const QRegularExpressionMatch m = points.match(QString::fromLatin1(name)); m.hasMatch()) {
        constexpr double kMillimetresPerPoint = 25.4 / 72.0;
        return QSizeF(m.captured(1).toDouble() * kMillimetresPerPoint, m.captured(2).toDouble() * kMillimetresPerPoint);
    }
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
    const auto started = std::chrono::steady_clock::now();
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
        list.error = failure(http.get(), std::chrono::steady_clock::now() - started);
        return list;
    }
    list.queues = queuesOf(response.get());
    if (const char *name = cupsGetDefault2(http.get()))
        list.defaultQueue = QString::fromUtf8(name);
    return list;
}

// Sends request with the file as its document and reads the answer. Every wait ends at the
// deadline, which moves on by waitMs each time the server takes a piece of the file: a
// large job has the time its sending takes, and a server that takes nothing is given up
// after waitMs. sentAll tells whether the whole file went out.
ipp_t *sendFile(http_t *http, Ipp request, const QByteArray &resource, QFile &file, int waitMs, Deadline &deadline,
                bool &sentAll)
{
    const auto moveOn = [&] { deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs); };
    // The request is posted by hand: the library's own sending waits a second for an
    // answer before the document, whatever the bound.
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(request.get()) + size_t(file.size()));
    if (httpPost(http, resource.constData()) != 0)
        return nullptr;
    ipp_state_t state = IPP_STATE_IDLE;
    while ((state = ippWrite(http, request.get())) != IPP_STATE_DATA) {
        if (state == IPP_STATE_ERROR)
            return nullptr;
    }
    QByteArray chunk(32 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            return nullptr;
        if (read == 0)
            break;
        if (httpWrite2(http, chunk.constData(), size_t(read)) < read)
            return nullptr;
        moveOn();
    }
    sentAll = true;
    return cupsGetResponse(http, resource.constData());
}

// The reason a queue gives for its state (why it refuses jobs, for one); empty when it
// gives none.
QString stateMessage(const QString &address, int waitMs, const char *uri)
{
    Deadline deadline;
    QString error;
    const Http http = connectTo(address, waitMs, deadline, error);
    if (!http)
        return {};
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-message");
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    ipp_attribute_t *message
        = response ? ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT) : nullptr;
    return message ? QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed() : QString();
}

PrintJobResult submitNow(const QString &address, int waitMs, const PrintJobRequest &job)
{
    PrintJobResult result;
    QFile file(job.pdfFile);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("iş dosyası okunamadı (%1)").arg(file.errorString());
        return result;
    }
    const auto started = std::chrono::steady_clock::now();
    Deadline deadline;
    const Http http = connectTo(address, waitMs, deadline, result.error);
    if (!http)
        return result;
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
    bool sentAll = false;
    const Ipp response(sendFile(http.get(), Ipp(request), "/printers/" + queue, file, waitMs, deadline, sentAll));
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER))
            result.jobId = ippGetInteger(id, 0);
        return result;
    }
    const int error = httpError(http.get());
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        const QString server = lastError();
        const QString own = stateMessage(address, waitMs, uri);
        result.error = own.isEmpty()
            ? QStringLiteral("yazıcı iş kabul etmiyor ve bir neden bildirmiyor (sunucunun yanıtı: %1)").arg(server)
            : QStringLiteral("yazıcı iş kabul etmiyor; yazıcının bildirdiği neden: “%1” (sunucunun yanıtı: %2)")
                  .arg(own, server);
        return result;
    }
    result.error = failure(http.get(), std::chrono::steady_clock::now() - started);
    // A job sent whole may lie in the server's socket and print once the server goes on;
    // one cut short is thrown away by the server.
    result.outcomeUnknown = sentAll && (error == ETIMEDOUT || connectionLost(error, cupsLastError()));
    return result;
}

QString cancelJobNow(const QString &address, int waitMs, const QString &queue, int jobId)
{
    QString error;
    const auto started = std::chrono::steady_clock::now();
    Deadline deadline;
    const Http http = connectTo(address, waitMs, deadline, error);
    if (!http)
        return error;
    if (cupsCancelJob2(http.get(), queue.toUtf8().constData(), jobId, 0) == IPP_STATUS_OK)
        return QString();
    return failure(http.get(), std::chrono::steady_clock::now() - started);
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
