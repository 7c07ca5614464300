// Reports printed through the private CUPS server of scripts/test: the queue's own paper,
// a page range, and a queue that refuses the job. Jobs land in PDF files read back by
// pdfinfo and pdftotext.
#include "EngineTestSupport.h"
#include "PrintTestSupport.h"
#include "tests/platform/print/CupsTestServer.h"
#include "tests/platform/print/PdfPrintTests.h"

#include "report/BRError.h"

#include <gtest/gtest.h>

using namespace enginetest;
namespace pp = platform::print;

namespace {

// The user's default printer, as lp and every CUPS program read it, for one test.
class ScopedDefaultPrinter
{
public:
    explicit ScopedDefaultPrinter(const QString &queue)
        : m_old(qgetenv("LPDEST"))
        , m_had(qEnvironmentVariableIsSet("LPDEST"))
    {
        qputenv("LPDEST", queue.toUtf8());
    }
    ~ScopedDefaultPrinter()
    {
        if (m_had)
            qputenv("LPDEST", m_old);
        else
            qunsetenv("LPDEST");
    }

private:
    QByteArray m_old;
    bool m_had;
};

std::unique_ptr<TBRMemoryDataSet> numbers(int count)
{
    auto data = std::make_unique<TBRMemoryDataSet>(
        QStringLiteral("Numbers"), std::vector<TBRMemoryDataSet::Field> {{QStringLiteral("N"), TBRFieldKind::Integer}});
    for (int i = 1; i <= count; ++i)
        data->AppendRecord({i});
    return data;
}

} // namespace

// A report made while the default printer is an A5 or a label queue is laid out and
// printed on that queue's paper, however the queue names it: A5, an A5 that its driver
// rounded to whole points ("custom_148.52x209.9mm_..."), or a label of a size of its own.
// The job asks for that paper and its pages have that size.
TEST(ReportOnCups, ADefaultPaperReportPrintsOnTheDefaultQueuesOwnPaper)
{
    printtest::ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    struct Case {
        const char *name;
        const char *ppd;
        QStringList options;
        TBRPaperSize paper;
        QSizeF millimetres;
        const char *media;
        int pages;
    };
    const Case cases[] = {
        // 17 rows of 10 mm on the 190 mm between A5's margins; 13 on the label's 130 mm.
        {"named A5", "pdf-queue.ppd", {QStringLiteral("-o"), QStringLiteral("PageSize=A5")}, TBRPaperSize::A5,
         {148, 210}, "iso_a5_148x210mm", 2},
        {"A5 in whole points", "pdf-queue-a5-points.ppd", {}, TBRPaperSize::A5, {148, 210}, "iso_a5_148x210mm", 2},
        {"a label", "pdf-queue-label.ppd", {}, TBRPaperSize::Custom, {100, 150}, "om_small-photo_100x150mm", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cupstest::Queue queue(server, cupstest::fixture(c.ppd), c.options);
        ScopedDefaultPrinter defaultPrinter(queue.name());
        printtest::ScopedPrintSystem system(std::make_shared<pp::QtPrintSystem>(pp::CupsServer(server)));

        ReportFixture f;
        EXPECT_EQ(f.report.Page().PaperSize(), c.paper);
        auto data = numbers(30);
        TBRDataSetOwner owner;
        owner.AddDataSet(data.get());
        f.report.SetDataSetOwner(&owner);
        f.report.SetDataSet(data.get());
        f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
        f.report.ShowProgress = false;
        const int pages = f.run()->PageCount();
        EXPECT_EQ(pages, c.pages);

        f.report.Print();
        ASSERT_TRUE(queue.waitForJobs());
        EXPECT_EQ(cupstest::jobLogOf(server, queue.name()).value(0).section(QLatin1Char(' '), 2, 2).toStdString(), c.media);
        const QList<QSizeF> sizes = pdfprint::pdfPageSizes(queue.output());
        EXPECT_EQ(sizes.size(), pages);
        constexpr double kPointsPerMillimetre = 72 / 25.4;
        for (const QSizeF &size : sizes) {
            EXPECT_NEAR(size.width() / kPointsPerMillimetre, c.millimetres.width(), 1.0);
            EXPECT_NEAR(size.height() / kPointsPerMillimetre, c.millimetres.height(), 1.0);
        }
    }
}

TEST(ReportOnCups, PagesTwoToThreeOfFive)
{
    printtest::ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    cupstest::Queue queue(server, cupstest::fixture("pdf-queue.ppd"));
    ScopedDefaultPrinter defaultPrinter(queue.name());
    printtest::ScopedPrintSystem system(std::make_shared<pp::QtPrintSystem>(pp::CupsServer(server)));

    auto printer = TBRPrinter::Create(nullptr);
    ASSERT_TRUE(printer->PrintersInstalled());
    printtest::runStored(*printer, 5);
    printer->SetFirstPage(2);
    printer->SetLastPage(3);
    printer->Print();
    ASSERT_TRUE(queue.waitForJobs());
    EXPECT_EQ(printtest::pdfPageTexts(queue.output()), (QStringList{QStringLiteral("Sayfa 2"), QStringLiteral("Sayfa 3")}));
}

TEST(ReportOnCups, AQueueThatRefusesTheJobIsAnErrorNamingIt)
{
    printtest::ensureGuiApp();
    CUPSTEST_SERVER_OR_SKIP(server);
    cupstest::Queue queue(server, cupstest::fixture("pdf-queue.ppd"));
    queue.reject();
    ScopedDefaultPrinter defaultPrinter(queue.name());
    printtest::ScopedPrintSystem system(std::make_shared<pp::QtPrintSystem>(pp::CupsServer(server)));

    ReportFixture f;
    f.band(TBRBandType::rbTitle, 100, QStringLiteral("T"));
    f.report.ShowProgress = false;
    f.run();
    try {
        f.report.Print();
        ADD_FAILURE() << "the lost job was not reported";
    } catch (const EBRError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("“%1” yazıcısı işi almadı").arg(queue.name())))
            << e.message().toStdString();
    }
    EXPECT_TRUE(f.report.Available());
}
