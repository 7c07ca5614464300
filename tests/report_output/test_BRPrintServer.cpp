// Printing from the preview window through a real CUPS server of the test's own (its
// queues Korvaden_A4, the default, Korvaden_A5 and Korvaden_Duplex print into PDF files):
// a server that answered and then stalls, one that goes away and comes back, a queue added
// before the chosen one, and the print dialog's paper, orientation and pages per sheet
// judged on the job's PDF as the server wrote it.
#include "ListReport.h"
#include "ModalPreview.h"
#include "WidgetTestApp.h"
#include "tests/platform/print/CupsTestServer.h"
#include "tests/platform/print/PdfPrintTests.h"

#include "platform/print/QtPrinter.h"
#include "platform/ui/ScriptedDialogs.h"
#include "report_output/BRPrev.h"
#include "report_output/BRPrevReport.h"
#include "report_output/BRPrgres.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pp = platform::print;
namespace ui = platform::ui;
using namespace previewtest;

namespace
{

constexpr int kBoundMs = 1000;

template <typename Widget> Widget *part(QDialog &dialog, const char *name)
{
    return dialog.findChild<Widget *>(QLatin1String(name));
}

// Clicks a check or radio button on its box.
void click(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// An answer to the print dialog that picks the printer of that name.
std::function<void(QDialog &)> choosePrinter(const char *printer)
{
    return [printer](QDialog &d) {
        QComboBox *name = part<QComboBox>(d, "printerName");
        name->setCurrentIndex(name->findText(QLatin1String(printer)));
    };
}

void choose(QComboBox *box, const QVariant &data)
{
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    box->setCurrentIndex(box->findData(data));
}

class PreviewPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWidgetApp();
        BRRegisterStandardPreview(BRBandRepPreviewLookup());
    }
    void TearDown() override
    {
        BRSetPreviewClass({});
        pp::setPrintSystem(nullptr);
    }

    // The queues of server, with the list read while it answers.
    void usePrintServer(const cupstest::PrivateServer &server)
    {
        pp::setPrintSystem(std::make_shared<pp::QtPrintSystem>(pp::CupsServer(server.socket(), kBoundMs)));
        ASSERT_TRUE(pp::printSystem()->createPrinter()->printers().contains(QStringLiteral("Korvaden_A4")));
    }

    void preview(exporttest::ListReport &list, const std::function<void(TBRStandardPreview &)> &steps)
    {
        showModally(list.report, steps);
    }

    // Answers the print dialog once it opens: settle sets its parts, then Tamam or İptal.
    static void answerPrintDialog(std::function<void(QDialog &)> settle, bool confirm = true)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, settle, confirm] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !part<QComboBox>(*dialog, "printerName"))
                return;
            timer->stop();
            timer->deleteLater();
            settle(*dialog);
            QPushButton *button = dialog->findChild<QDialogButtonBox *>()->button(
                confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        timer->start();
    }

    QString lastMessage() const { return m_answers.lastMessage().text; }

    ui::ScriptedDialogs m_answers;
    ui::ScopedDialogService m_scoped { m_answers };
};

} // namespace

// The list was read with queues, then the server stalls: the preview comes, Yazdır and Ayar
// cost the bound at most and say why nothing printed, and the GUI's timer never stands still
// longer than the bound; once the server goes on, Yazdır reads the list again and prints.
TEST_F(PreviewPrintTest, AServerThatStallsNeverStopsTheProgram)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    exporttest::ListReport list(60);
    server.stop();
    const cupstest::TimerGaps gaps;
    qint64 printMs = -1;
    int pages = 0;
    preview(list, [&](TBRStandardPreview &window) {
        pages = window.Printer()->PageCount();
        QElapsedTimer clock;
        clock.start();
        clickTool(window, "Print");
        printMs = clock.elapsed();
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("yanıt gelmedi"))) << lastMessage().toStdString();

        clickTool(window, "PrintSetup"); // the list is read again: no answer
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("yanıt vermiyor"))) << lastMessage().toStdString();
        clickTool(window, "Print");
        EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Yazıcı bulunamadı, rapor yazdırılmadı.")))
            << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("yanıt vermiyor"))) << lastMessage().toStdString();

        server.resume();
        const std::size_t said = m_answers.messages.size();
        clickTool(window, "Print");
        EXPECT_EQ(m_answers.messages.size(), said) << lastMessage().toStdString();
    });
    EXPECT_LT(printMs, kBoundMs + 1000);
    // The timer stands still for tens of milliseconds at most (laying out and drawing the
    // job); a wait on the server that held the GUI thread would take the whole bound.
    EXPECT_LT(gaps.longestMs(), kBoundMs / 2);
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_EQ(pdfprint::pdfPageSizes(server.output("a4.pdf")).size(), pages);
}

// The road: the list read again while the server was away is empty; once the
// server is back, Yazdır reads it again and prints.
TEST_F(PreviewPrintTest, YazdirWithTheServerAwayAndBack)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    exporttest::ListReport list(20);
    int pages = 0;
    preview(list, [&](TBRStandardPreview &window) {
        pages = window.Printer()->PageCount();
        server.end();
        clickTool(window, "PrintSetup");
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("yanıt vermiyor"))) << lastMessage().toStdString();
        clickTool(window, "Print");
        EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Yazıcı bulunamadı, rapor yazdırılmadı.")))
            << lastMessage().toStdString();

        ASSERT_TRUE(server.start());
        const std::size_t said = m_answers.messages.size();
        clickTool(window, "Print");
        EXPECT_EQ(m_answers.messages.size(), said) << lastMessage().toStdString();
    });
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_EQ(pdfprint::pdfPageSizes(server.output("a4.pdf")).size(), pages);
}

// Ayar → Korvaden_Duplex; a queue that sorts before it is added; Ayar shows it still and is
// cancelled; Yazdır prints on it. Once it is deleted, Yazdır says so and prints nowhere.
TEST_F(PreviewPrintTest, TheChosenPrinterIsKeptByName)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    exporttest::ListReport list(20);
    QString shownAfterwards;
    int pages = 0;
    preview(list, [&](TBRStandardPreview &window) {
        pages = window.Printer()->PageCount();
        answerPrintDialog(choosePrinter("Korvaden_Duplex"));
        clickTool(window, "PrintSetup");
        server.addQueue(QStringLiteral("Korvaden_0"), server.output("zero.pdf"));
        answerPrintDialog(
            [&](QDialog &d) { shownAfterwards = part<QComboBox>(d, "printerName")->currentText(); }, false);
        clickTool(window, "PrintSetup");
        clickTool(window, "Print");
        EXPECT_TRUE(m_answers.messages.empty()) << lastMessage().toStdString();
    });
    EXPECT_EQ(shownAfterwards, QStringLiteral("Korvaden_Duplex"));
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_EQ(pdfprint::pdfPageSizes(server.output("duplex.pdf")).size(), pages);
    EXPECT_FALSE(QFile::exists(server.output("zero.pdf")));

    server.removeQueue(QStringLiteral("Korvaden_Duplex"));
    QFile::remove(server.output("duplex.pdf"));
    preview(list, [&](TBRStandardPreview &window) { clickTool(window, "Print"); });
    ASSERT_EQ(m_answers.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("“Korvaden_Duplex”"))) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("yazıcı sunucuda bulunamadı")))
        << lastMessage().toStdString();
    ASSERT_TRUE(server.waitForJobs());
    for (const char *file : { "zero.pdf", "a4.pdf", "duplex.pdf" })
        EXPECT_FALSE(QFile::exists(server.output(file))) << file;
}

// An A5 report, Ayar → Korvaden_Duplex; the queue is deleted and the next Ayar reads the
// list again, says the printer is gone and is cancelled. The next preview keeps the
// report's own paper and orientation, and Yazdır says that the printer is gone, naming
// it, and makes no job.
TEST_F(PreviewPrintTest, AChosenPrinterThatIsGoneKeepsTheReportsPaper)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    struct Case {
        const char *name;
        int orientation;
        QSize frame; // 0.01 mm
    };
    const Case cases[] = { { "portrait", 0, QSize(14800, 21000) }, { "landscape", 1, QSize(21000, 14800) } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cupstest::PrivateServer server;
        usePrintServer(server);
        m_answers.messages.clear();
        exporttest::ListReport list(40);
        list.report.Page().SetPaperSize(TBRPaperSize::A5);
        list.report.Page().SetOrientation(c.orientation);
        QString goneNotice;
        preview(list, [&](TBRStandardPreview &window) {
            answerPrintDialog(choosePrinter("Korvaden_Duplex"));
            clickTool(window, "PrintSetup");
            EXPECT_TRUE(m_answers.messages.empty()) << lastMessage().toStdString();
            server.removeQueue(QStringLiteral("Korvaden_Duplex"));
            answerPrintDialog(
                [&](QDialog &d) { goneNotice = part<QLabel>(d, "printerGone")->text(); }, false);
            clickTool(window, "PrintSetup");
        });
        EXPECT_TRUE(goneNotice.contains(QStringLiteral("“Korvaden_Duplex” artık yok")))
            << goneNotice.toStdString();
        ASSERT_EQ(list.report.PrinterSettings.PrinterName, QStringLiteral("Korvaden_Duplex"));

        QList<QSize> frames;
        preview(list, [&](TBRStandardPreview &window) {
            for (int page = 1; page <= window.Printer()->PageCount(); ++page)
                frames.append(window.Printer()->GetPage(page).value_or(platform::gdi::Metafile()).frame());
            clickTool(window, "Print");
        });
        ASSERT_FALSE(frames.isEmpty());
        for (const QSize &frame : frames)
            EXPECT_EQ(frame, c.frame);
        ASSERT_EQ(m_answers.messages.size(), 1u);
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("“Korvaden_Duplex” yazıcısı artık yok")))
            << lastMessage().toStdString();
        ASSERT_TRUE(server.waitForJobs());
        for (const char *file : { "a4.pdf", "a5.pdf", "duplex.pdf" })
            EXPECT_FALSE(QFile::exists(server.output(file))) << file;
    }
}

// Özellikler → Portre on a landscape report: the preview is laid out again (when the user
// agrees) and the job holds the pages shown; refused, the landscape pages shown print.
TEST_F(PreviewPrintTest, AnotherOrientationPrintsWhatIsShown)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    struct Case {
        const char *name;
        int answer;
        bool portrait;
    };
    const Case cases[] = { { "laid out again", ui::IdYes, true }, { "kept as shown", ui::IdNo, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exporttest::ListReport list(80);
        list.report.Page().SetOrientation(1);
        int landscape = 0;
        int shown = 0;
        bool shownPortrait = false;
        m_answers.messages.clear();
        m_answers.messageAnswers = { c.answer };
        preview(list, [&](TBRStandardPreview &window) {
            landscape = window.Printer()->PageCount();
            answerPrintDialog([](QDialog &d) {
                EXPECT_TRUE(part<QRadioButton>(d, "landscape")->isChecked());
                click(part<QRadioButton>(d, "portrait"));
            });
            clickTool(window, "PrintSetup");
            ASSERT_EQ(m_answers.messages.size(), 1u);
            EXPECT_TRUE(lastMessage().contains(QStringLiteral("yeniden hazırlansın mı?")));
            ASSERT_TRUE(waitFor([&] { return runFinished(window); }));
            shown = window.Printer()->PageCount();
            const std::optional<platform::gdi::Metafile> first = window.Printer()->GetPage(1);
            ASSERT_TRUE(first);
            shownPortrait = first->frame().width() < first->frame().height();
            QFile::remove(server.output("a4.pdf"));
            clickTool(window, "Print");
            EXPECT_EQ(m_answers.messages.size(), 1u) << lastMessage().toStdString();
        });
        EXPECT_EQ(shownPortrait, c.portrait);
        if (c.portrait) {
            EXPECT_LT(shown, landscape); // a portrait A4 page holds more lines
        } else {
            EXPECT_EQ(shown, landscape);
        }
        ASSERT_TRUE(server.waitForJobs());
        // The server turns landscape pages onto its portrait sheets; their number tells
        // the layout they were made on.
        EXPECT_EQ(pdfprint::pdfPageSizes(server.output("a4.pdf")).size(), shown);
    }
}

// Yaprak başına sayfa and Sayfa sırası reach the job: the server logs them and its PDF
// holds two pages a sheet.
TEST_F(PreviewPrintTest, PagesPerSheetReachTheJob)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    exporttest::ListReport list(150);
    int pages = 0;
    preview(list, [&](TBRStandardPreview &window) {
        pages = window.Printer()->PageCount();
        answerPrintDialog([](QDialog &d) {
            choose(part<QComboBox>(d, "pagesPerSheet"), 2);
            choose(part<QComboBox>(d, "pageOrder"), pp::pageorder::TopBottomLeftRight);
        });
        clickTool(window, "PrintSetup");
        clickTool(window, "Print");
        EXPECT_TRUE(m_answers.messages.empty()) << lastMessage().toStdString();
    });
    ASSERT_GE(pages, 3);
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_EQ(cupstest::jobLogOf(server.socket(), QStringLiteral("Korvaden_A4"), true).value(0),
        QStringLiteral("2 tblr"));
    EXPECT_EQ(pdfprint::pdfPageSizes(server.output("a4.pdf")).size(), (pages + 1) / 2);
}

// The default printer, which a program that never used Ayar prints on, is deleted. Yazdır
// sends the job there from the list read before, and the server says it does not know it;
// Ayar reads the list again, says the default is gone, shows no printer and lets Tamam
// wait for a choice, and is cancelled with its own İptal. Yazdır then makes no job on any
// queue and says that there is no default printer.
TEST_F(PreviewPrintTest, TheDefaultPrinterGoneMakesNoJob)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    exporttest::ListReport list(20);
    QString notice;
    QString shown = QStringLiteral("?");
    bool okEnabled = true;
    preview(list, [&](TBRStandardPreview &window) {
        server.removeQueue(QStringLiteral("Korvaden_A4"));
        clickTool(window, "Print");
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("yazıcı sunucuda bulunamadı"))) << lastMessage().toStdString();
        answerPrintDialog(
            [&](QDialog &d) {
                notice = part<QLabel>(d, "printerGone")->isVisibleTo(&d) ? part<QLabel>(d, "printerGone")->text() : QString();
                shown = part<QComboBox>(d, "printerName")->currentText();
                okEnabled = d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
            },
            false);
        clickTool(window, "PrintSetup");
        const std::size_t said = m_answers.messages.size();
        clickTool(window, "Print");
        ASSERT_EQ(m_answers.messages.size(), said + 1);
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("Varsayılan yazıcı yok"))) << lastMessage().toStdString();
    });
    EXPECT_TRUE(notice.contains(QStringLiteral("Varsayılan yazıcı yok"))) << notice.toStdString();
    EXPECT_EQ(shown, QString());
    EXPECT_FALSE(okEnabled);
    ASSERT_TRUE(server.waitForJobs());
    for (const char *queue : { "Korvaden_A4", "Korvaden_A5", "Korvaden_Duplex" })
        EXPECT_EQ(cupstest::jobLogOf(server.socket(), QLatin1String(queue)), QStringList()) << queue;
    for (const char *file : { "a4.pdf", "a5.pdf", "duplex.pdf" })
        EXPECT_FALSE(QFile::exists(server.output(file))) << file;
}

// The default printer takes two-sided printing and several pages a sheet; the chosen one
// (Korvaden_A5) is deleted. Ayar opens on the default printer, says the chosen one is gone,
// and offers what the printer shown takes; chosen there, both reach the job.
TEST_F(PreviewPrintTest, AChosenPrinterGoneOpensOnTheDefaultWithItsOwnFields)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    server.setDefaultQueue(QStringLiteral("Korvaden_Duplex"));
    usePrintServer(server);
    exporttest::ListReport list(150);
    QString shown;
    QString notice;
    preview(list, [&](TBRStandardPreview &window) {
        answerPrintDialog(choosePrinter("Korvaden_A5"));
        clickTool(window, "PrintSetup");
        server.removeQueue(QStringLiteral("Korvaden_A5"));
        answerPrintDialog([&](QDialog &d) {
            shown = part<QComboBox>(d, "printerName")->currentText();
            notice = part<QLabel>(d, "printerGone")->text();
            choose(part<QComboBox>(d, "duplex"), pp::duplex::Vertical);
            choose(part<QComboBox>(d, "pagesPerSheet"), 2);
        });
        clickTool(window, "PrintSetup");
        clickTool(window, "Print");
        EXPECT_TRUE(m_answers.messages.empty()) << lastMessage().toStdString();
    });
    EXPECT_EQ(shown, QStringLiteral("Korvaden_Duplex"));
    EXPECT_TRUE(notice.contains(QStringLiteral("“Korvaden_A5” artık yok"))) << notice.toStdString();
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_TRUE(cupstest::jobLogOf(server.socket(), QStringLiteral("Korvaden_Duplex")).value(0).contains(
        QStringLiteral("two-sided-long-edge")));
    EXPECT_EQ(cupstest::jobLogOf(server.socket(), QStringLiteral("Korvaden_Duplex"), true).value(0),
        QStringLiteral("2 lrtb"));
}

// The chosen printer is deleted, Ayar reads the list without it and is cancelled; the
// printer is added again under its name. Yazdır reads the list once more before calling it
// gone, and prints on it.
TEST_F(PreviewPrintTest, APrinterDeletedAndAddedAgainPrints)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    exporttest::ListReport list(20);
    int pages = 0;
    preview(list, [&](TBRStandardPreview &window) {
        pages = window.Printer()->PageCount();
        answerPrintDialog(choosePrinter("Korvaden_Duplex"));
        clickTool(window, "PrintSetup");
        server.removeQueue(QStringLiteral("Korvaden_Duplex"));
        answerPrintDialog([](QDialog &) {}, false);
        clickTool(window, "PrintSetup");
        server.addQueue(QStringLiteral("Korvaden_Duplex"), server.output("duplex.pdf"), "pdf-queue-duplex.ppd");
        clickTool(window, "Print");
        EXPECT_TRUE(m_answers.messages.empty()) << lastMessage().toStdString();
    });
    ASSERT_TRUE(server.waitForJobs());
    EXPECT_EQ(pdfprint::pdfPageSizes(server.output("duplex.pdf")).size(), pages);
    EXPECT_FALSE(QFile::exists(server.output("a4.pdf")));
}

// A label printer's own paper (100 x 150 mm, which no numbered paper is) is offered, alone
// or beside numbered papers; chosen, the report is laid out on it again and the job asks
// for it and holds 100 x 150 mm pages. A report whose margins leave nothing on the label
// is not offered it, and the dialog says that the report's paper is used.
TEST_F(PreviewPrintTest, ALabelPrintersOwnPaperReachesTheJob)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    struct Case {
        const char *name;
        const char *ppd;
        int sideMargin; // 0.1 mm
        bool offered;
    };
    const Case cases[] = {
        { "a label printer", "pdf-queue-label.ppd", 100, true },
        { "labels and numbered papers", "pdf-queue-label-mixed.ppd", 100, true },
        { "margins wider than the label", "pdf-queue-label.ppd", 550, false },
    };
    const auto isLabel = [](QComboBox *box, int i) {
        const QSizeF mm = box->itemData(i, Qt::UserRole + 1).toSizeF();
        return std::abs(mm.width() - 100) < 1 && std::abs(mm.height() - 150) < 1;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cupstest::PrivateServer server;
        server.addQueue(QStringLiteral("Korvaden_Label"), server.output("label.pdf"), c.ppd);
        usePrintServer(server);
        m_answers.messages.clear();
        m_answers.messageAnswers = { ui::IdYes };
        exporttest::ListReport list(30);
        list.report.Page().SetLeftMargin(c.sideMargin);
        list.report.Page().SetRightMargin(c.sideMargin);
        QString label;
        QString note;
        QList<QSize> frames;
        preview(list, [&](TBRStandardPreview &window) {
            answerPrintDialog(
                [&](QDialog &d) {
                    choosePrinter("Korvaden_Label")(d);
                    QComboBox *paper = part<QComboBox>(d, "paperSize");
                    for (int i = 0; i < paper->count(); ++i) {
                        if (isLabel(paper, i)) {
                            label = paper->itemText(i);
                            paper->setCurrentIndex(i);
                        }
                    }
                    note = part<QLabel>(d, "paperNote")->isVisibleTo(&d) ? part<QLabel>(d, "paperNote")->text() : QString();
                },
                c.offered);
            clickTool(window, "PrintSetup");
            if (!c.offered)
                return;
            ASSERT_EQ(m_answers.messages.size(), 1u);
            EXPECT_TRUE(lastMessage().contains(QStringLiteral("yeniden hazırlansın mı?")));
            ASSERT_TRUE(waitFor([&] { return runFinished(window); }));
            for (int page = 1; page <= window.Printer()->PageCount(); ++page)
                frames.append(window.Printer()->GetPage(page).value_or(platform::gdi::Metafile()).frame());
            clickTool(window, "Print");
            EXPECT_EQ(m_answers.messages.size(), 1u) << lastMessage().toStdString();
        });
        if (!c.offered) {
            EXPECT_EQ(label, QString());
            EXPECT_TRUE(note.contains(QStringLiteral("bu rapora uymadığı için"))) << note.toStdString();
            EXPECT_TRUE(note.contains(QStringLiteral("raporun kağıdı kullanılır"))) << note.toStdString();
            continue;
        }
        EXPECT_EQ(label, QStringLiteral("Özel (100 × 150 mm)"));
        ASSERT_FALSE(frames.isEmpty());
        for (const QSize &frame : frames)
            EXPECT_EQ(frame, QSize(10000, 15000));
        ASSERT_TRUE(server.waitForJobs());
        EXPECT_EQ(cupstest::jobLogOf(server.socket(), QStringLiteral("Korvaden_Label")).value(0).section(QLatin1Char(' '), 2, 2),
            QStringLiteral("om_small-photo_100x150mm"));
        const QList<QSizeF> sizes = pdfprint::pdfPageSizes(server.output("label.pdf"));
        EXPECT_EQ(sizes.size(), frames.size());
        constexpr double kPointsPerMillimetre = 72 / 25.4;
        for (const QSizeF &size : sizes) {
            EXPECT_NEAR(size.width() / kPointsPerMillimetre, 100, 1.0);
            EXPECT_NEAR(size.height() / kPointsPerMillimetre, 150, 1.0);
        }
    }
}

// Yazdır on the modal preview, then the print progress window's Cancel, clicked through its
// window as the window system hands a click over. Given while the pages are drawn, no job
// reaches the server; given while the job is handed over, the job is cancelled there. The
// queue holds its jobs meanwhile, so that one let through would wait there to be seen.
// Either way nothing prints, and the preview stays and prints whole afterwards.
TEST_F(PreviewPrintTest, CancelStopsThePrint)
{
    CUPSTEST_SERVER_OR_SKIP(shared);
    cupstest::PrivateServer server;
    usePrintServer(server);
    BRRegisterProgressForm();
    const QString queue = QStringLiteral("Korvaden_A4");
    const auto jobs = [&](const char *which) {
        const auto listed = cupstest::run(QStringLiteral("lpstat"), {QStringLiteral("-h"), server.socket(),
                                                                       QStringLiteral("-W"), QLatin1String(which),
                                                                       QStringLiteral("-o"), queue});
        EXPECT_TRUE(listed.ok()) << listed.standardError.toStdString();
        return QString::fromUtf8(listed.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    };
    struct Case {
        const char *name;
        bool whileSent; // Cancel once the job has left the drawing
        int jobs;       // jobs the server ever saw
    };
    const Case cases[] = {{"while the pages are drawn", false, 0}, {"while the job is handed over", true, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto held = cupstest::run(QStringLiteral("cupsdisable"), {QStringLiteral("-h"), server.socket(), queue});
        ASSERT_TRUE(held.ok()) << held.standardError.toStdString();
        const int before = jobs("all");
        exporttest::ListReport list(3000);
        list.report.ShowProgress = true;
        bool clicked = false;
        bool stayed = false;
        int pages = 0;
        preview(list, [&](TBRStandardPreview &window) {
            pages = window.Printer()->PageCount();
            auto *timer = new QTimer;
            timer->setInterval(0);
            bool drawn = false;
            QObject::connect(timer, &QTimer::timeout, [&, timer] {
                const std::shared_ptr<TBRPrinter> printer = list.report.SharedPrinter();
                TBRProgressForm *form = shownProgressForm();
                if (!printer || printer->Destination() != TBRDestination::Printer || !form)
                    return;
                const bool drawing = printer->PlatformPrinter()->printing();
                drawn = drawn || drawing;
                if (c.whileSent ? !(drawn && !drawing) : form->Gauge()->value() < 20)
                    return;
                timer->stop();
                timer->deleteLater();
                clicked = true;
                clickThroughWindow(form->CancelButton());
            });
            timer->start();
            clickTool(window, "Print");
            stayed = window.isVisible();
            EXPECT_TRUE(m_answers.messages.empty()) << lastMessage().toStdString();
            EXPECT_EQ(jobs("not-completed"), 0); // nothing waits to print
            EXPECT_EQ(jobs("all") - before, c.jobs);
            const auto let =
                cupstest::run(QStringLiteral("cupsenable"), {QStringLiteral("-h"), server.socket(), queue});
            ASSERT_TRUE(let.ok()) << let.standardError.toStdString();
            ASSERT_TRUE(server.waitForJobs());
            EXPECT_FALSE(QFile::exists(server.output("a4.pdf")));
            // The preview that stayed prints the whole report.
            clickTool(window, "Print");
            EXPECT_TRUE(m_answers.messages.empty()) << lastMessage().toStdString();
        });
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(stayed);
        ASSERT_TRUE(server.waitForJobs());
        EXPECT_EQ(pdfprint::pdfPageSizes(server.output("a4.pdf")).size(), pages);
        QFile::remove(server.output("a4.pdf"));
    }
    BRSetProgressWindowClass(nullptr);
}
