// Printing through a real CUPS server: the private one of scripts/test with queues of each
// test's own (their jobs land in PDF files read back by pdfinfo), and a server that never
// answers.
#include "tests/platform/print/CupsTestServer.h"
#include "tests/platform/print/PdfPrintTests.h"

#include "platform/print/PaperSizes.h"
#include "platform/print/QtPrinter.h"
#include "tests/ScopedEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <cstring>
#include <unistd.h>

using namespace platform::print;
using pdfprint::ensureGuiApp;

namespace {


const QSizeF kA4Points{595.28, 841.89};
const QSizeF kA5Points{419.53, 595.28};

bool sameSize(const QSizeF &a, const QSizeF &b) { return std::abs(a.width() - b.width()) < 1.5 && std::abs(a.height() - b.height()) < 1.5; }

// One job of `pages` pages, each saying its number.
bool printPages(Printer &printer, int pages)
{
    printer.setTitle(QStringLiteral("Sınama işi"));
    if (!printer.beginDoc())
        return false;
    for (int p = 1; p <= pages; ++p) {
        printer.painter()->drawText(400, 400, QStringLiteral("Sayfa %1 ğüşıöç").arg(p));
        if (p < pages)
            printer.newPage();
    }
    return printer.endDoc();
}

std::unique_ptr<Printer> printerOn(QtPrintSystem &system, const QString &queue)
{
    std::unique_ptr<Printer> printer = system.createPrinter();
    EXPECT_TRUE(printer->selectPrinter(queue)) << queue.toStdString();
    return printer;
}

// A PDF of one page holding a picture of noise, which no compression makes small: a job of
// several megabytes.
QString largePdf(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("large.pdf"));
    QPdfWriter writer(path);
    writer.setResolution(300);
    QImage noise(2000, 2000, QImage::Format_RGB32);
    quint32 state = 2463534242u;
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = state | 0xff000000u;
        }
    }
    QPainter painter(&writer);
    painter.drawImage(QRect(0, 0, 2000, 2000), noise);
    painter.end();
    return path;
}

// The seconds a message says were waited ("… 3 sn içinde …"); -1 when it says none.
int secondsSaid(const QString &message)
{
    static const QRegularExpression said(QStringLiteral("(\\d+) sn "));
    const QRegularExpressionMatch m = said.match(message);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A socket that takes connections and never answers, as a stopped print server does.
class SilentServer
{
public:
    SilentServer()
    {
        m_path = m_dir.filePath(QStringLiteral("cups.sock"));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = m_path.toLocal8Bit();
        std::memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof address.sun_path - 1));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
    }
    ~SilentServer() { ::close(m_fd); }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_fd = -1;
};

// Counts the ticks of a 10 ms timer of the calling (GUI) thread.
class Ticks
{
public:
    Ticks()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_count; });
        m_timer.start(10);
    }
    int count() const { return m_count; }

private:
    QTimer m_timer;
    int m_count = 0;
};

} // namespace

TEST(CupsQueues, EachQueueBringsItsPaperOrientationAndDuplex)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    struct Case {
        const char *name;
        const char *ppd;
        QStringList options;
        int paperCode;
        int orientation;
        bool duplex;
    };
    const Case cases[] = {
        {"A4", "pdf-queue.ppd", {}, 9, orientation::Portrait, false},
        {"A5 by default", "pdf-queue.ppd", {QStringLiteral("-o"), QStringLiteral("PageSize=A5")}, 11, orientation::Portrait, false},
        {"landscape by default", "pdf-queue.ppd", {QStringLiteral("-o"), QStringLiteral("orientation-requested-default=4")}, 9, orientation::Landscape, false},
        {"two-sided", "pdf-queue-duplex.ppd", {}, 9, orientation::Portrait, true},
    };
    std::vector<std::unique_ptr<cupstest::Queue>> queues;
    for (const Case &c : cases)
        queues.push_back(std::make_unique<cupstest::Queue>(server, cupstest::fixture(c.ppd), c.options));
    QtPrintSystem system{CupsServer(server)};
    for (std::size_t i = 0; i < queues.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Printer> printer = printerOn(system, queues[i]->name());
        EXPECT_EQ(printer->deviceName(), queues[i]->name());
        const DeviceMode mode = printer->deviceMode();
        EXPECT_EQ(mode.paperSize, c.paperCode);
        EXPECT_EQ(mode.orientation, c.orientation);
        EXPECT_EQ(mode.supports(field::Duplex), c.duplex);
        EXPECT_TRUE(printer->paperCodes().contains(11));
        EXPECT_TRUE(printer->errorString().isEmpty());
    }
}

// A queue's papers are read as their sizes, whatever their names: an A5 that the driver
// rounded to whole points (the server names it "custom_148.52x209.9mm_…") is A5, and a
// label of a size no numbered paper has is offered as it is, alone or beside others.
TEST(CupsQueues, PapersAreReadAsTheirSizes)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    struct Case {
        const char *name;
        const char *ppd;
        int defaultCode;
        QSize defaultPaper; // 0.1 mm
        QList<int> codes;   // the numbered papers offered
        bool label;         // 100 x 150 mm is offered
    };
    const Case cases[] = {
        {"A5 in whole points", "pdf-queue-a5-points.ppd", 11, {1480, 2100}, {9, 11, 1}, false},
        {"a label alone", "pdf-queue-label.ppd", kUserPaperCode, {1000, 1500}, {}, true},
        {"a label and numbered papers", "pdf-queue-label-mixed.ppd", 9, {2100, 2970}, {9, 11, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cupstest::Queue queue(server, cupstest::fixture(c.ppd));
        QtPrintSystem system{CupsServer(server)};
        const std::unique_ptr<Printer> printer = printerOn(system, queue.name());
        const DeviceMode mode = printer->deviceMode();
        EXPECT_EQ(mode.paperSize, c.defaultCode);
        // The sheet of a job is read back by the settings in pixels.
        EXPECT_NEAR(printer->physicalPageSize().width() * 254.0 / printer->resolution().width(), c.defaultPaper.width(), 10);
        EXPECT_NEAR(printer->physicalPageSize().height() * 254.0 / printer->resolution().height(), c.defaultPaper.height(), 10);
        QList<int> codes = printer->paperCodes();
        std::sort(codes.begin(), codes.end());
        QList<int> expected = c.codes;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(codes, expected);
        const QList<QSizeF> sizes = printer->paperSizes();
        const bool label = std::any_of(sizes.begin(), sizes.end(), [](const QSizeF &mm) {
            return std::abs(mm.width() - 100) < 1 && std::abs(mm.height() - 150) < 1;
        });
        EXPECT_EQ(label, c.label);
    }
}

TEST(CupsJobs, CopiesAndPaperReachTheJob)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    cupstest::Queue a4(server, cupstest::fixture("pdf-queue.ppd"));
    cupstest::Queue a5(server, cupstest::fixture("pdf-queue.ppd"), {QStringLiteral("-o"), QStringLiteral("PageSize=A5")});
    QtPrintSystem system{CupsServer(server)};
    struct Case {
        const char *name;
        const cupstest::Queue &queue;
        int copies;
        int pages;
        QSizeF paper;
    };
    // Two copies and then one on the same printer: the second job must not keep the two.
    const Case cases[] = {
        {"two copies", a4, 2, 3, kA4Points},
        {"then one", a4, 1, 3, kA4Points},
        {"the A5 queue's own paper", a5, 1, 2, kA5Points},
    };
    const std::unique_ptr<Printer> onA4 = printerOn(system, a4.name());
    const std::unique_ptr<Printer> onA5 = printerOn(system, a5.name());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Printer &printer = &c.queue == &a4 ? *onA4 : *onA5;
        DeviceMode mode = printer.deviceMode();
        mode.fields = field::Copies;
        mode.copies = c.copies;
        printer.setDeviceMode(mode);
        ASSERT_TRUE(printPages(printer, c.pages)) << printer.errorString().toStdString();
        ASSERT_TRUE(c.queue.waitForJobs());
        const QList<QSizeF> sizes = pdfprint::pdfPageSizes(c.queue.output());
        EXPECT_EQ(sizes.size(), c.copies * c.pages);
        for (const QSizeF &size : sizes)
            EXPECT_TRUE(sameSize(size, c.paper)) << size.width() << " x " << size.height();
    }
    const QStringList jobs = cupstest::jobLogOf(server, a4.name());
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_TRUE(jobs[0].startsWith(QStringLiteral("2 "))) << jobs[0].toStdString();
    EXPECT_TRUE(jobs[1].startsWith(QStringLiteral("1 "))) << jobs[1].toStdString();
}

// A job waits for the server in a temporary file that has no name in the temporary folder,
// so that a crash while it is drawn or sent leaves nothing there; the server gets it whole.
TEST(CupsJobs, TheJobFileHasNoNameInTheTemporaryFolder)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    cupstest::Queue queue(server, cupstest::fixture("pdf-queue.ppd"));
    QtPrintSystem system{CupsServer(server)};
    const std::unique_ptr<Printer> printer = printerOn(system, queue.name());
    QTemporaryDir temp;
    const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const auto tempFolder = [&temp] {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    ASSERT_TRUE(printer->beginDoc()) << printer->errorString().toStdString();
    printer->painter()->drawText(400, 400, QStringLiteral("Sayfa 1"));
    printer->newPage();
    printer->painter()->drawText(400, 400, QStringLiteral("Sayfa 2"));
    EXPECT_EQ(tempFolder(), QStringList());
    EXPECT_TRUE(printer->endDoc()) << printer->errorString().toStdString();
    EXPECT_EQ(tempFolder(), QStringList());
    ASSERT_TRUE(queue.waitForJobs());
    EXPECT_EQ(pdfprint::pdfPageSizes(queue.output()).size(), 2);
}

TEST(CupsJobs, TwoSidedAndCollationReachTheJob)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    cupstest::Queue duplexQueue(server, cupstest::fixture("pdf-queue-duplex.ppd"));
    QtPrintSystem system{CupsServer(server)};
    const std::unique_ptr<Printer> printer = printerOn(system, duplexQueue.name());
    DeviceMode mode = printer->deviceMode();
    mode.fields = field::Duplex | field::Collate | field::Copies;
    mode.duplex = duplex::Vertical;
    mode.collate = 1;
    mode.copies = 2;
    printer->setDeviceMode(mode);
    ASSERT_TRUE(printPages(*printer, 2)) << printer->errorString().toStdString();
    ASSERT_TRUE(duplexQueue.waitForJobs());
    const QStringList jobs = cupstest::jobLogOf(server, duplexQueue.name());
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0], QStringLiteral("2 two-sided-long-edge iso_a4_210x297mm separate-documents-collated-copies"));
}

TEST(CupsJobs, ALostJobIsReportedWithThePrinter)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    struct Case {
        const char *name;
        void (*breakQueue)(cupstest::Queue &);
    };
    const Case cases[] = {
        {"the queue rejects jobs", [](cupstest::Queue &q) { q.reject(QStringLiteral("Kağıt sıkıştı")); }},
        {"the queue was deleted", [](cupstest::Queue &q) { q.remove(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cupstest::Queue queue(server, cupstest::fixture("pdf-queue.ppd"));
        QtPrintSystem system{CupsServer(server)};
        const std::unique_ptr<Printer> printer = printerOn(system, queue.name());
        ASSERT_TRUE(printer->beginDoc());
        printer->painter()->drawText(100, 100, QStringLiteral("kaybolacak"));
        c.breakQueue(queue);
        EXPECT_FALSE(printer->endDoc());
        EXPECT_FALSE(printer->printing());
        EXPECT_TRUE(printer->errorString().contains(queue.name())) << printer->errorString().toStdString();
        // The server's own reason, not the text of some errno.
        EXPECT_FALSE(printer->errorString().contains(QStringLiteral("No such file"))) << printer->errorString().toStdString();
        if (c.breakQueue == cases[0].breakQueue) {
            // The queue's own reason, and the server's, in a Turkish sentence.
            EXPECT_TRUE(printer->errorString().contains(
                QStringLiteral("yazıcı iş kabul etmiyor; yazıcının bildirdiği neden: “Kağıt sıkıştı”")))
                << printer->errorString().toStdString();
            EXPECT_TRUE(printer->errorString().contains(QStringLiteral("not accepting jobs")))
                << printer->errorString().toStdString();
        }
        if (c.breakQueue == cases[1].breakQueue) {
            EXPECT_TRUE(printer->errorString().contains(QStringLiteral("yazıcı sunucuda bulunamadı")))
                << printer->errorString().toStdString();
        }
    }
}

// A server that answered the list and then stalls: printers are made and set up from the
// list read before, without a word to the server; a job waits the bound at most and says
// that the server did not answer, while the GUI thread goes on; once the server goes on,
// the job goes through.
TEST(CupsServerStalled, CostsTheBoundAndSaysSo)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    constexpr int kBoundMs = 1000;
    QtPrintSystem system{CupsServer(server.socket(), kBoundMs)};
    ASSERT_TRUE(system.createPrinter()->printers().contains(QStringLiteral("Korvaden_Duplex")));

    server.stop();
    const cupstest::TimerGaps gaps;
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<Printer> printer = system.createPrinter();
    EXPECT_TRUE(printer->selectPrinter(QStringLiteral("Korvaden_Duplex")));
    EXPECT_TRUE(printer->deviceMode().supports(field::Duplex));
    EXPECT_FALSE(printer->paperCodes().isEmpty());
    EXPECT_FALSE(printer->physicalPageSize().isEmpty());
    EXPECT_LT(clock.elapsed(), kBoundMs / 2); // nothing of this asks the server

    // The job went out and no answer came: whether it prints is unknown, and said so.
    EXPECT_FALSE(printPages(*printer, 2));
    EXPECT_TRUE(printer->errorString().contains(QStringLiteral("1 sn içinde yanıt gelmedi")))
        << printer->errorString().toStdString();
    EXPECT_TRUE(printer->errorString().contains(QStringLiteral("yazdırılacak olabilir")))
        << printer->errorString().toStdString();
    printer->refreshPrinters();
    EXPECT_TRUE(printer->printers().isEmpty());
    EXPECT_TRUE(printer->errorString().contains(QStringLiteral("yanıt vermiyor"))) << printer->errorString().toStdString();
    EXPECT_LT(clock.elapsed(), 2 * kBoundMs + 1000); // one bound for each of the two
    // The GUI thread went on meanwhile: a wait on the server that held it would stop its
    // timer for the whole bound.
    EXPECT_LT(gaps.longestMs(), kBoundMs / 2);

    server.resume();
    printer->refreshPrinters();
    ASSERT_TRUE(printer->printers().contains(QStringLiteral("Korvaden_Duplex")));
    EXPECT_TRUE(printPages(*printer, 2)) << printer->errorString().toStdString();
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_EQ(pdfprint::pdfPageSizes(server.output("duplex.pdf")).size(), 2);
}

// A job of several megabytes to a server that has stopped: the wait is moved on only while
// the server takes the job, so it gives up about one bound after the server's socket is
// full, not a time that grows with the job; the message says the time waited. The job was
// cut short, so it will not print and nothing is left unknown.
TEST(CupsServerStalled, ALargeJobWaitsAsLongAsTheMessageSays)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    constexpr int kBoundMs = 1000;
    QTemporaryDir dir;
    PrintJobRequest job;
    job.queue = QStringLiteral("Korvaden_A4");
    job.pdfFile = largePdf(dir);
    ASSERT_GT(QFileInfo(job.pdfFile).size(), 4 << 20);
    server.stop();
    QElapsedTimer clock;
    clock.start();
    const PrintJobResult result = CupsServer(server.socket(), kBoundMs).submit(job);
    const qint64 waited = clock.elapsed();
    EXPECT_TRUE(result.error.contains(QStringLiteral("içinde yanıt gelmedi"))) << result.error.toStdString();
    const int said = secondsSaid(result.error);
    EXPECT_NEAR(said * 1000.0, double(waited), 1000.0) << result.error.toStdString();
    // A millisecond a kilobyte more would have kept it waiting five seconds and longer.
    EXPECT_LT(waited, 3 * kBoundMs);
    EXPECT_FALSE(result.outcomeUnknown);
    server.resume();
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_FALSE(QFile::exists(server.output("a4.pdf")));
}

// The server is killed while it takes a job: the reason says that the connection to the
// print server was lost, not a system error's number.
TEST(CupsServerStalled, KilledDuringAJobTheConnectionIsSaidLost)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    QTemporaryDir dir;
    PrintJobRequest job;
    job.queue = QStringLiteral("Korvaden_A4");
    job.pdfFile = largePdf(dir);
    server.stop();
    QTimer::singleShot(300, [&server] { server.kill(); });
    const PrintJobResult result = CupsServer(server.socket(), 10000).submit(job);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("yazıcı sunucusuyla bağlantı koptu"))) << result.error.toStdString();
    EXPECT_FALSE(result.error.contains(QStringLiteral("Sistem hatası"))) << result.error.toStdString();
    EXPECT_FALSE(result.outcomeUnknown);
}

// The printer is kept by its name: a queue added before it changes nothing; once it is
// deleted, a job fails naming it and goes nowhere else.
TEST(CupsQueues, TheChosenPrinterIsKeptByName)
{
    ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    QtPrintSystem system{CupsServer(server.socket())};
    const std::unique_ptr<Printer> printer = system.createPrinter();
    ASSERT_TRUE(printer->selectPrinter(QStringLiteral("Korvaden_Duplex")));
    server.addQueue(QStringLiteral("Korvaden_0"), server.output("zero.pdf"));
    printer->refreshPrinters();
    ASSERT_EQ(printer->printers().indexOf(QStringLiteral("Korvaden_0")), 0);
    EXPECT_EQ(printer->deviceName(), QStringLiteral("Korvaden_Duplex"));
    EXPECT_TRUE(printPages(*printer, 1)) << printer->errorString().toStdString();
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_EQ(pdfprint::pdfPageSizes(server.output("duplex.pdf")).size(), 1);
    EXPECT_FALSE(QFile::exists(server.output("zero.pdf")));

    server.removeQueue(QStringLiteral("Korvaden_Duplex"));
    printer->refreshPrinters();
    EXPECT_FALSE(printer->selectPrinter(QStringLiteral("Korvaden_Duplex")));
    // Meanwhile it takes any paper (A3, which it never offered), so that a report keeps
    // its own layout.
    EXPECT_TRUE(printer->paperCodes().contains(8));
    EXPECT_FALSE(printPages(*printer, 1));
    EXPECT_TRUE(printer->errorString().startsWith(QStringLiteral("“Korvaden_Duplex” yazıcısı artık yok")))
        << printer->errorString().toStdString();
    EXPECT_FALSE(QFile::exists(server.output("zero.pdf")));
}

TEST(CupsServerSilent, TheListAndAJobGiveUpWhileTheGuiGoesOn)
{
    ensureGuiApp();
    SilentServer silent;
    Ticks ticks;
    QtPrintSystem system{CupsServer(silent.path(), 500)};
    const std::unique_ptr<Printer> printer = system.createPrinter();
    EXPECT_TRUE(printer->printers().isEmpty());
    EXPECT_TRUE(printer->errorString().contains(QStringLiteral("yanıt vermiyor"))) << printer->errorString().toStdString();
    EXPECT_TRUE(printer->errorString().contains(silent.path()));
    EXPECT_GT(ticks.count(), 5); // the timer kept firing while the list was asked for
    EXPECT_FALSE(printer->beginDoc());
    EXPECT_TRUE(printer->errorString().contains(QStringLiteral("yanıt vermiyor")));

    // The list is not asked again for every printer; a refresh asks again.
    const int before = ticks.count();
    const std::unique_ptr<Printer> second = system.createPrinter();
    EXPECT_EQ(ticks.count(), before);
    second->refreshPrinters();
    EXPECT_GT(ticks.count(), before);

    PrintJobRequest job;
    job.queue = QStringLiteral("Korvaden_A4");
    job.pdfFile = QStringLiteral(KORVADEN_FIXTURES "/print/pdf-queue.ppd");
    const int beforeJob = ticks.count();
    EXPECT_FALSE(CupsServer(silent.path(), 500).submit(job).error.isEmpty());
    EXPECT_GT(ticks.count(), beforeJob);
}

TEST(CupsServerSilent, NoServerMeansNoPrinters)
{
    ensureGuiApp();
    QTemporaryDir dir;
    QtPrintSystem system{CupsServer(dir.filePath(QStringLiteral("none.sock")), 500)};
    const std::unique_ptr<Printer> printer = system.createPrinter();
    EXPECT_TRUE(printer->printers().isEmpty());
    EXPECT_FALSE(printer->errorString().isEmpty());
    EXPECT_FALSE(printer->beginDoc());
}
