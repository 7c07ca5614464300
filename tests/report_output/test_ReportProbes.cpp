// Small probe reports run through the whole engine and read back from what the run wrote:
// stored pages, PDF (through poppler's pdftotext), HTML; and the preview window they open.
#include "PdfTools.h"
#include "WidgetTestApp.h"

#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "report_output/BRPrev.h"
#include "report_output/BRPrevReport.h"
#include "report_output/BRWebFilt.h"

#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BRDbDataSet.h"
#include "report/BandRpt.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafilePlayer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, which makes the later pattern matches fail.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This is 72 points per inch over 96 pixels per inch, which is 0.75: a frame 378 px wide measures
// 283.5 pt.
constexpr long double kPointsPerPixel = 72.0L / 96.0L;

// Cancels a report's run when the test has not ended it in time: a run that never ends fails
// the test instead of hanging it.
class Watchdog
{
public:
    // The thread starts waiting at once and holds report by reference, so the report must outlive
    // the watchdog. The predicate makes sure a stop() that comes before the wait is not missed; a
    // timeout with no stop sets fired and cancels the run.
    Watchdog(TCustomBandRep &report, std::chrono::milliseconds limit)
        : m_thread([this, &report, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_stopped; })) {
                fired = true;
                report.Cancel();
            }
        })
    {
    }
    // Joins the thread even when an ASSERT leaves the test early.
    ~Watchdog() { stop(); }
    // The flag is set under the lock but notified after it. A second call finds the thread already
    // joined and only sets the flag again.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Atomic because the watchdog thread writes it while the test thread may read it; once stop()
    // returns it no longer changes.
    std::atomic<bool> fired {false};

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopped = false;
    // Declared last, so the mutex, condition and flag it uses are constructed before the thread
    // starts.
    std::thread m_thread;
};

// ---- Probe reports read back from their PDF

// A report on A4 with 10 mm margins (content 2770 high), in 0.1 mm, with the bands, controls
// and data sets a probe adds. The data outlive the report.
class ProbeReport
{
    // These members are declared before owner and report, so they are destroyed after them; that
    // is how the data outlive the report.
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<TBRMemoryDataSet>> m_memory;
    platform::db::Connection m_connection;
    std::unique_ptr<platform::db::Query> m_query;
    std::unique_ptr<TBRDbDataSet> m_db;

public:
    // Every size a probe gives is in native units, and no progress window opens during runs.
    ProbeReport()
    {
        report.SetUnits(TBRUnit::Native);
        report.ShowProgress = false;
        report.SetDataSetOwner(&owner);
    }

    TBRMemoryDataSet &memory(std::vector<TBRMemoryDataSet::Field> fields)
    {
        // Data sets are named D0, D1 and so on in order of creation. Each sits in its own
        // unique_ptr, so the returned reference stays valid when the vector grows.
        m_memory.push_back(std::make_unique<TBRMemoryDataSet>(QStringLiteral("D%1").arg(m_memory.size()),
                                                              std::move(fields)));
        owner.AddDataSet(m_memory.back().get());
        return *m_memory.back();
    }
    // A query on a fresh SQLite database made by script.
    TBRDataSet &sqlite(const QString &script, const QString &select)
    {
        platform::db::ConnectionParams params;
        params.provider = platform::db::Provider::SQLite;
        // The database file lives in the probe's temporary directory, so each probe starts without
        // it.
        params.filePath = m_dir.filePath(QStringLiteral("probe.db"));
        params.password = QStringLiteral("anahtar");
        params.create = true;
        m_connection.open(params);
        m_connection.executeScript(script);
        m_query = std::make_unique<platform::db::Query>(m_connection);
        m_query->setSql(select);
        m_query->open();
        // The data set wraps the query already opened on select, under the name Sorgu.
        m_db = std::make_unique<TBRDbDataSet>(*m_query, QStringLiteral("Sorgu"));
        owner.AddDataSet(m_db.get());
        return *m_db;
    }

    TBRCustomBand *band(TBRBandType kind, long double height)
    {
        // The band's size is switched to native units before its height is set.
        TBRCustomBand *b = report.CreateBand(kind);
        b->Size().SetUnits(TBRUnit::Native);
        b->Size().SetHeight(height);
        return b;
    }
    template <class Control> Control *add(TBRCustomBand *band, long double top, long double height = 40)
    {
        // AddPrintable takes the new control and returns it as a base pointer. Every control
        // starts at left 0, 1500 wide, with a default height of 40.
        auto *control = static_cast<Control *>(band->AddPrintable(std::make_unique<Control>()));
        control->Size().SetLeft(0);
        control->Size().SetTop(top);
        control->Size().SetWidth(1500);
        control->Size().SetHeight(height);
        return control;
    }
    TBRLabel *label(TBRCustomBand *band, const QString &caption, long double top = 0)
    {
        TBRLabel *l = add<TBRLabel>(band, top);
        l->SetCaption(caption);
        return l;
    }
    TBRDBText *field(TBRCustomBand *band, TBRDataSet &dataSet, const QString &name, long double top = 0,
                     const QString &mask = QString())
    {
        TBRDBText *f = add<TBRDBText>(band, top);
        f->SetDataSet(&dataSet);
        f->SetDataField(name);
        f->SetMask(mask);
        return f;
    }

    TBRDataSetOwner owner;
    TBandRep report;
};

// The words of each page of a run exported to PDF, as poppler reads them: text outside the
// paper is not on any page.
std::vector<QStringList> pdfPages(TBandRep &report, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("probe.pdf"));
    {
        // The filter's scope closes before pdftotext reads the file.
        TBRPDFDocumentFilter filter(path);
        report.ExportToFilter(filter);
    }
    // With - as the output file, pdftotext writes the text to standard output.
    const auto r = pdftest::run(QStringLiteral("pdftotext"),
                                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    EXPECT_TRUE(r.ok()) << r.standardError.constData();
    QStringList pages = QString::fromUtf8(r.standardOutput).split(QChar(u'\f'));
    // For example, a\fb\f splits into a, b and an empty part, so two pages give two entries; empty
    // output leaves no page at all.
    pages.removeLast(); // every page ends with a form feed, the last one too
    std::vector<QStringList> words;
    // Any run of whitespace separates words, so line breaks and spacing do not matter, only the
    // words and their page.
    for (const QString &page : pages)
        words.push_back(page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
    return words;
}

QString describe(const std::vector<QStringList> &pages)
{
    // Produces one line per page, numbered from 1, for failure messages.
    QString out;
    for (size_t i = 0; i < pages.size(); ++i)
        out += QStringLiteral("page %1: %2\n").arg(i + 1).arg(pages[i].join(u' '));
    return out;
}

struct OnPage {
    int page;
    const char16_t *word;
};

// For each probe, build adds bands and data to a fresh ProbeReport and the lists name the words to
// find or to miss. A pages of 0 skips the page count, and runs repeats the export on the same
// report.
struct ProbeCase {
    const char *name;
    void (*build)(ProbeReport &);
    std::vector<OnPage> present; // each word on that page (1-based)
    std::vector<const char16_t *> absent; // on no page
    int pages = 0; // the page count, when it matters
    int runs = 1; // the same report run again gives the same pages
};

// numbered("A", 3) gives A1, A2, A3.
QStringList numbered(const QString &prefix, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << prefix + QString::number(i);
    return lines;
}

const ProbeCase kProbes[] = {
    {"a memo that can never grow one line is cut and the run ends",
     [](ProbeReport &p) {
         // Each of the two records fills a 2750 band, and the case expects each on a page of its
         // own.
         TBRMemoryDataSet &data = p.memory({{QStringLiteral("ADI"), TBRFieldKind::String}});
         data.AppendRecord({QStringLiteral("Kayıt1")});
         data.AppendRecord({QStringLiteral("Kayıt2")});
         p.report.SetDataSet(&data);
         // The band takes the whole page but 20: no line of the memo ever fits.
         TBRCustomBand *detail = p.band(TBRBandType::rbDetail, 2750);
         p.field(detail, data, QStringLiteral("ADI"));
         auto *memo = p.add<TBRMemo>(detail, 100, 20);
         // Neither memo line may reach the PDF, yet the run must still end with two pages.
         memo->SetAutoSize(false);
         memo->SetAutoStretch(true);
         memo->SetLines({QStringLiteral("görünmez"), QStringLiteral("satırlar")});
     },
     {{1, u"Kayıt1"}, {2, u"Kayıt2"}},
     {u"görünmez", u"satırlar"},
     2},
    {"a band taller than the page keeps every later record on the paper",
     [](ProbeReport &p) {
         TBRMemoryDataSet &data = p.memory({{QStringLiteral("ADI"), TBRFieldKind::String}});
         for (const QString &name : numbered(QStringLiteral("Kayıt"), 5))
             data.AppendRecord({name});
         p.report.SetDataSet(&data);
         // A 4000 band is taller than the 2770 content area. Finding Kayıt5 on page 5 shows that
         // no record is lost off the paper.
         p.field(p.band(TBRBandType::rbDetail, 4000), data, QStringLiteral("ADI"));
     },
     {{1, u"Kayıt1"}, {2, u"Kayıt2"}, {3, u"Kayıt3"}, {4, u"Kayıt4"}, {5, u"Kayıt5"}},
     {},
     5},
    {"KeepOnOnePage with more than a page of lines prints as if it were off",
     [](ProbeReport &p) {
         TBRMemoryDataSet &data = p.memory({{QStringLiteral("NOT"), TBRFieldKind::Memo}});
         // Eighty lines in one value cannot fit one page, so the record must split: A80 lands on
         // page 2, and the B record follows it there.
         data.AppendRecord({numbered(QStringLiteral("A"), 80).join(u'\n')});
         data.AppendRecord({numbered(QStringLiteral("B"), 10).join(u'\n')});
         p.report.SetDataSet(&data);
         TBRCustomBand *detail = p.band(TBRBandType::rbDetail, 100);
         detail->KeepOnOnePage = true;
         TBRDBText *memo = p.field(detail, data, QStringLiteral("NOT"));
         memo->SetAutoSize(false);
         memo->SetAutoStretch(true);
     },
     {{1, u"A1"}, {2, u"A80"}, {2, u"B1"}, {2, u"B10"}},
     {},
     2},
    {"a summary that forces a new page after a title",
     [](ProbeReport &p) {
         TBRMemoryDataSet &data = p.memory({{QStringLiteral("ADI"), TBRFieldKind::String}});
         for (const QString &name : numbered(QStringLiteral("Kayıt"), 3))
             data.AppendRecord({name});
         p.report.SetDataSet(&data);
         p.label(p.band(TBRBandType::rbTitle, 100), QStringLiteral("Başlık"));
         p.field(p.band(TBRBandType::rbDetail, 50), data, QStringLiteral("ADI"));
         TBRCustomBand *summary = p.band(TBRBandType::rbSummary, 50);
         // The title, three details and summary total 300 and fit one page, so only ForceNewPage
         // moves Özet to page 2.
         summary->ForceNewPage = true;
         p.label(summary, QStringLiteral("Özet"));
     },
     {{1, u"Başlık"}, {1, u"Kayıt3"}, {2, u"Özet"}},
     {},
     2},
    {"COUNT over an empty data set is 0 on every run",
     [](ProbeReport &p) {
         TBRMemoryDataSet &data = p.memory({{QStringLiteral("ADI"), TBRFieldKind::String}});
         p.report.SetDataSet(&data);
         p.band(TBRBandType::rbDetail, 50);
         TBRCustomBand *summary = p.band(TBRBandType::rbSummary, 50);
         p.label(summary, QStringLiteral("Adet"));
         // With no records COUNT must read 0. Running three times on the same report catches a
         // count left over from an earlier run, which would show as 1.
         TBRExpr *count = p.add<TBRExpr>(summary, 0);
         count->SetExpression(QStringLiteral("COUNT"));
         count->Size().SetLeft(1000);
     },
     {{1, u"Adet"}, {1, u"0"}},
     {u"1"},
     1,
     3},
    {"database memo, large integer, Boolean and null date fields",
     [](ProbeReport &p) {
         // char(10) puts two line breaks in NOTLAR; the absence of birsatir shows that the breaks
         // keep the lines apart.
         TBRDataSet &data = p.sqlite(
             QStringLiteral("CREATE TABLE STOK (NOTLAR TEXT, ADET BIGINT, VAR BOOLEAN, TARIH DATE);"
                            "INSERT INTO STOK VALUES ('satir bir' || char(10) || 'satir iki' || char(10) || "
                            "'satir uc', 1234567, 1, NULL);"),
             QStringLiteral("SELECT NOTLAR, ADET, VAR, TARIH FROM STOK"));
         p.report.SetDataSet(&data);
         TBRCustomBand *detail = p.band(TBRBandType::rbDetail, 300);
         TBRDBText *notes = p.field(detail, data, QStringLiteral("NOTLAR"));
         notes->SetAutoSize(false);
         notes->SetAutoStretch(true);
         // The mask groups thousands, so 1234567 reads as 1.234.567. Field names such as ADET and
         // VAR must never print in place of values.
         p.field(detail, data, QStringLiteral("ADET"), 200, QStringLiteral("#,##0"));
         p.field(detail, data, QStringLiteral("VAR"), 250, QStringLiteral("0"));
         // TARIH is NULL, so no date words may appear: neither 1899 nor a month name.
         p.field(detail, data, QStringLiteral("TARIH"), 150, QStringLiteral("dd mmmm yyyy"));
     },
     {{1, u"bir"}, {1, u"iki"}, {1, u"uc"}, {1, u"1.234.567"}, {1, u"True"}},
     {u"birsatir", u"ADET", u"VAR", u"1899", u"Aralık"},
     1},
    {"an empty data set: one detail row of empty fields, none without PrintIfEmpty",
     [](ProbeReport &p) {
         TBRMemoryDataSet &stock = p.memory(
             {{QStringLiteral("MIKTAR"), TBRFieldKind::Integer}, {QStringLiteral("TARIH"), TBRFieldKind::Date}});
         p.report.SetDataSet(&stock);
         // With no records the detail still prints once with empty fields: the integer shows no 0
         // and the date no 30.12.1899, while the summary's Son follows.
         TBRCustomBand *detail = p.band(TBRBandType::rbDetail, 100);
         p.field(detail, stock, QStringLiteral("MIKTAR"), 0, QStringLiteral("#,##0"));
         p.field(detail, stock, QStringLiteral("TARIH"), 50, QStringLiteral("dd.mm.yyyy"));
         p.label(p.band(TBRBandType::rbSummary, 50), QStringLiteral("Son"));
     },
     {{1, u"Son"}},
     {u"0", u"30.12.1899", u"MIKTAR", u"TARIH"},
     1},
    {"an empty data set without PrintIfEmpty prints no detail row",
     [](ProbeReport &p) {
         TBRMemoryDataSet &stock = p.memory({{QStringLiteral("ADI"), TBRFieldKind::String}});
         p.report.SetDataSet(&stock);
         // With PrintIfEmpty off, the detail band, label included, is left out entirely.
         p.report.SetPrintIfEmpty(false);
         p.label(p.band(TBRBandType::rbDetail, 50), QStringLiteral("Satır"));
     },
     {},
     {u"Satır"}},
};

TEST(ReportProbes, ReadBackFromPdf)
{
    ensureWidgetApp();
    // Each probe builds a fresh report, which then runs c.runs times, each export into a new
    // directory.
    for (const ProbeCase &c : kProbes) {
        SCOPED_TRACE(c.name);
        ProbeReport probe;
        c.build(probe);
        for (int run = 1; run <= c.runs; ++run) {
            SCOPED_TRACE(run);
            QTemporaryDir dir;
            // A hung run is cancelled after 30 seconds, which ends pdfPages with whatever it
            // produced.
            Watchdog watchdog(probe.report, std::chrono::seconds(30));
            const std::vector<QStringList> pages = pdfPages(probe.report, dir);
            // Joins the watchdog thread before any check, so fired is final when it is read.
            watchdog.stop();
            if (watchdog.fired) {
                ADD_FAILURE() << "the run did not end";
                // A cancelled report is not run again; the remaining runs would add nothing.
                break;
            }
            const QString all = describe(pages);
            if (c.pages > 0) {
                EXPECT_EQ(int(pages.size()), c.pages) << all.toStdString();
            }
            for (const OnPage &w : c.present) {
                const QString word = QString::fromUtf16(w.word);
                // The page bound is tested first, so a missing page fails the check instead of
                // indexing past the vector.
                EXPECT_TRUE(w.page <= int(pages.size()) && pages[size_t(w.page - 1)].contains(word))
                    << word.toStdString() << " not on page " << w.page << "\n" << all.toStdString();
            }
            for (const char16_t *absent : c.absent) {
                const QString word = QString::fromUtf16(absent);
                for (const QStringList &page : pages)
                    EXPECT_FALSE(page.contains(word)) << word.toStdString() << "\n" << all.toStdString();
            }
        }
    }
}

// ---- Every run ends

// A control whose output never ends: it always has more to print on the next page.
class Endless : public TBRPrintable
{
public:
    // Print reports progress but never finishes, so the engine always has more of this control for
    // the next page.
    void Print(int, int) override
    {
        SetPrintFinished(false);
        SetPrintProgressed(true);
    }
};

TEST(ReportProbes, TheirPrinterObjectCancelsASynchronousExport)
{
    ensureWidgetApp();
    struct Case {
        const char *name;
        void (*build)(ProbeReport &);
    };
    const Case cases[] = {
        {"data that never ends",
         [](ProbeReport &p) {
             // OnNeedData always reports more data, so the detail band prints forever.
             p.report.OnNeedData = [](TBRBasePanel *, bool &moreData) { moreData = true; };
             p.label(p.band(TBRBandType::rbDetail, 50), QStringLiteral("Satır"));
         }},
        {"a band that never ends",
         [](ProbeReport &p) {
             TBRMemoryDataSet &data = p.memory({{QStringLiteral("ADI"), TBRFieldKind::String}});
             data.AppendRecord({QStringLiteral("Tek")});
             p.report.SetDataSet(&data);
             // There is one record, but its band holds the endless control.
             p.add<Endless>(p.band(TBRBandType::rbDetail, 50), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProbeReport probe;
        c.build(probe);
        // The printer object of the export is the report's while the run goes on; the first
        // page hands it to the canceller, as a progress window holds it.
        std::mutex mutex;
        std::condition_variable started;
        std::shared_ptr<TBRPrinter> printer;
        // Runs at each new page, but only the first call stores the shared printer and wakes the
        // canceller, under the lock the canceller waits on.
        probe.report.OnStartPage = [&](TCustomBandRep &report) {
            std::lock_guard lock(mutex);
            if (!printer) {
                printer = report.SharedPrinter();
                started.notify_all();
            }
        };
        // The lock is released before sleeping so later pages are not held up. After 300 ms of
        // running, the thread cancels through the printer, not the report.
        std::thread canceller([&] {
            std::unique_lock lock(mutex);
            if (started.wait_for(lock, std::chrono::seconds(30), [&] { return printer != nullptr; })) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                printer->Cancel();
            }
        });
        // A 60-second backstop, longer than the canceller's own 30-second wait; if it fires, the
        // test fails.
        Watchdog watchdog(probe.report, std::chrono::seconds(60));
        QTemporaryDir dir;
        TBRAsciiExportFilter filter(dir.filePath(QStringLiteral("sonsuz.txt")));
        // Returns once the run has ended, whichever cancel ended it. The canceller is joined
        // before the watchdog stops.
        probe.report.ExportToFilter(filter);
        canceller.join();
        watchdog.stop();
        EXPECT_FALSE(watchdog.fired) << "only the report's own cancel ended the run";
        // A null printer means no page ever started, and the canceller gave up after 30 seconds
        // without cancelling.
        ASSERT_NE(printer, nullptr);
        EXPECT_TRUE(printer->Cancelled());
        EXPECT_TRUE(probe.report.Available()); // the report can run again
        // The stopped export keeps nothing of what it wrote.
        EXPECT_TRUE(filter.Discarded());
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("sonsuz.txt"))));
        // Hidden files count too, so no temporary file of the export may remain.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// ---- A framed label at its true size

// One title band holding a label framed on all four sides, 100 x 20 mm (283.5 x 56.7 pt).
struct FramedLabelReport {
    FramedLabelReport()
    {
        report.SetUnits(TBRUnit::Native);
        report.ShowProgress = false;
        TBRCustomBand *title = report.CreateBand(TBRBandType::rbTitle);
        title->Size().SetUnits(TBRUnit::Native);
        // A height of 400 leaves room for the label's top of 100 plus its height of 200.
        title->Size().SetHeight(400);
        auto label = std::make_unique<TBRLabel>();
        label->SetCaption(QStringLiteral("Fatura"));
        // With AutoSize off, the caption cannot shrink or grow the 1000 by 200 box.
        label->SetAutoSize(false);
        label->Size().SetLeft(100);
        label->Size().SetTop(100);
        label->Size().SetWidth(1000);
        label->Size().SetHeight(200);
        label->Frame().DrawTop = label->Frame().DrawBottom = true;
        label->Frame().DrawLeft = label->Frame().DrawRight = true;
        title->AddPrintable(std::move(label));
    }
    TBandRep report;
};

// The bounds of the dark pixels of the first stored page, played at 96 dpi, in points.
QSizeF storedFrameSize(TBandRep &report)
{
    BRSetPreviewClass({}); // pages only, no window
    report.PreviewModal();
    report.WaitForRun();
    const std::optional<platform::gdi::Metafile> page = report.SharedPrinter()->GetPage(1);
    // A missing first page yields an empty size, which the size assertions then reject.
    if (!page)
        return {};
    // A4 is 2100 by 2970 tenths of a millimetre. Multiplied by 96 / 254 that is about 793.7 by
    // 1122.5 px, rounded up to 794 by 1123 for the image.
    const QRectF paper(0, 0, 2100 * 96 / 254.0, 2970 * 96 / 254.0);
    QImage image(qCeil(paper.width()), qCeil(paper.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The painter's scope ends before the pixels are scanned.
        platform::gdi::playMetafile(painter, *page, paper);
    }
    QRect dark;
    // Any pixel darker than mid grey joins the box; uniting it with the empty QRect at the start
    // yields just that pixel.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                dark |= QRect(x, y, 1, 1);
    return QSizeF(dark.width() * kPointsPerPixel, dark.height() * kPointsPerPixel);
}

TEST(ReportProbes, FramedLabelKeepsItsSizeInPdfAndHtml)
{
    ensureWidgetApp();
    FramedLabelReport stored;
    const QSizeF onPage = storedFrameSize(stored.report);
    // Raster bounds allow 1.5 pt, which is two pixels at 0.75 pt each.
    ASSERT_NEAR(onPage.width(), 283.5, 1.5);
    ASSERT_NEAR(onPage.height(), 56.7, 1.5);

    QTemporaryDir dir;
    FramedLabelReport pdf;
    const QString pdfPath = dir.filePath(QStringLiteral("cerceve.pdf"));
    {
        TBRPDFDocumentFilter pdfFilter(pdfPath);
        pdf.report.ExportToFilter(pdfFilter);
    }
    const QString content = QString::fromLatin1(readAll(pdfPath));
    // The outline lies inside its box: the box is the stroked rectangle and its line's width.
    const QRegularExpressionMatch stroke = QRegularExpression(
        QStringLiteral("([\\d.]+) w\r\n(?:[^\r]*RG\r\n)?([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+) re S")).match(content);
    ASSERT_TRUE(stroke.hasMatch()) << content.left(3000).toStdString();
    // Groups 2 to 5 are the x, y, width and height of the re S rectangle. An optional colour line
    // may sit between the w and re lines.
    const double line = stroke.captured(1).toDouble();
    // A stroke spreads half its line width past each edge, so the outer size is the rectangle plus
    // the line width. For example, a path 283 wide stroked at 0.5 spans 283.5.
    EXPECT_NEAR(stroke.captured(4).toDouble() + line, onPage.width(), 1.0);
    EXPECT_NEAR(stroke.captured(5).toDouble() + line, onPage.height(), 1.0);

    // Each output gets a fresh report, so no export runs on a report already used.
    FramedLabelReport html;
    const QString htmlPath = dir.filePath(QStringLiteral("cerceve.htm"));
    {
        TBRGHTMLDocumentFilter htmlFilter(htmlPath);
        html.report.ExportToFilter(htmlFilter);
    }
    const QString page = QString::fromLatin1(readAll(htmlPath));
    // The hr width attribute is compared with the frame's width in pixels.
    const QRegularExpressionMatch rule = QRegularExpression(QStringLiteral("<hr width=\"(\\d+)\"")).match(page);
    // A side of the frame: a black box (the white one is the label's background).
    const QRegularExpressionMatch side
        = QRegularExpression(QStringLiteral("height:(\\d+)px;width:\\d+px; background-color: #000000")).match(page);
    ASSERT_TRUE(rule.hasMatch() && side.hasMatch()) << page.toStdString();
    // Pixels are converted to points by 0.75 before comparing with the stored page.
    EXPECT_NEAR(rule.captured(1).toInt() * kPointsPerPixel, onPage.width(), 1.0);
    EXPECT_NEAR(side.captured(1).toInt() * kPointsPerPixel, onPage.height(), 1.0);
}

// ---- The preview window a report opens

TEST(ReportProbes, PreviewOpensAsTheReportAsks)
{
    ensureWidgetApp();
    struct Case {
        const char *name;
        TBRWindowState state;
        TBRZoomState zoom;
        int reportZoom;
        bool maximized;
        const char *checkedZoom;
        int previewZoom; // 0: whatever fitting gives
    };
    // Only the maximised case fixes a preview zoom, the report's 150. The fitting cases depend on
    // the window size, so their zoom is not checked.
    const Case cases[] = {
        {"maximised at the report's zoom", wsMaximized, brZoomOther, 150, true, "Zoom100", 150},
        {"default: a window of its own, fitting the page", wsNormal, brZoomToFit, 100, false, "ZoomFit", 0},
        {"fitting the width", wsNormal, brZoomToWidth, 100, false, "ZoomToWidth", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBandRep report;
        report.PreviewInitialState = c.state;
        report.PrevInitialZoom = c.zoom;
        report.SetZoom(c.reportZoom);
        // The window gets a fresh printer for the report and the preview settings looked up for
        // it.
        auto *window = new TBRStandardPreview(TBRPrinter::Create(&report), BRBandRepPreviewLookup()(&report));
        window->ShowPreview();
        // Lets the show and any maximise take effect before the state is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->isMaximized(), c.maximized);
        if (!c.maximized) { // a usable size: the whole tool bar shows, nothing behind its extension
            EXPECT_EQ(window->size(), QSize(kBRPreviewDefaultWidth, kBRPreviewDefaultHeight));
        }
        const auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
        ASSERT_NE(toolBar, nullptr);
        // Print, save and load must each be visible on the bar itself, not pushed behind its
        // extension.
        for (const char *name : {"Print", "SaveReport", "LoadReport"})
            EXPECT_TRUE(toolBar->widgetForAction(window->Action(QString::fromLatin1(name)))->isVisible()) << name;
        EXPECT_TRUE(window->ExitButton()->isVisible());
        EXPECT_TRUE(window->Action(QString::fromLatin1(c.checkedZoom))->isChecked());
        if (c.previewZoom > 0) {
            EXPECT_EQ(window->Preview()->Zoom(), c.previewZoom);
        }
        window->close();
        // Runs pending deferred deletions, so a window that deletes itself on close is gone before
        // the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
