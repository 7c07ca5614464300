// Long jobs from the preview window, opened application-modal as the program opens it and
// driven by clicks on its own buttons and on the progress window's Cancel: an export in
// every format, and a stored-report Kaydet, stopped by Kapat or Cancel keeps nothing under
// the chosen name (an old file stays byte for byte, no hidden file is left) and says so;
// the commands that would start another job meanwhile are refused. Yükle judges a file
// before it copies anything of it.
#include "ListReport.h"
#include "ModalPreview.h"
#include "WidgetTestApp.h"
#include "tests/platform/print/CupsTestServer.h"

#include "platform/print/FakePrinter.h"
#include "platform/ui/ScriptedDialogs.h"
#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "report_output/BRPrev.h"
#include "report_output/BRPrevReport.h"
#include "report_output/BRPrgres.h"
#include "report_output/BRWebFilt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pp = platform::print;
namespace ui = platform::ui;
using namespace previewtest;

namespace {

// Every entry of the folder, hidden ones too.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes this process has read through system calls so far.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Remembers that the save dialog was answered: the job the answer starts is under way.
class JobDialogs : public ui::ScriptedDialogs
{
public:
    QString saveFileName(QWidget *parent, const QString &title, const QString &folder, const QString &filter,
                         QString *selectedFilter) override
    {
        saveAnswered = true;
        return ScriptedDialogs::saveFileName(parent, title, folder, filter, selectedFilter);
    }
    bool saveAnswered = false;

    bool said(const QString &text) const
    {
        return std::any_of(messages.begin(), messages.end(), [&](const auto &m) { return m.text == text; });
    }
};

class PreviewJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWidgetApp();
        pp::FakePrinter::Setup setup;
        setup.printers = {QStringLiteral("Muhasebe")};
        pp::setPrintSystem(std::make_shared<pp::FakePrintSystem>(setup));
        BRRegisterStandardPreview(BRBandRepPreviewLookup());
        BRRegisterProgressForm();
        for (const TBRExportFilterClass &filter : m_filters)
            BRExportFilterLibrary().AddFilter(filter);
    }
    void TearDown() override
    {
        for (const TBRExportFilterClass &filter : m_filters)
            BRExportFilterLibrary().RemoveFilter(filter);
        BRSetProgressWindowClass(nullptr);
        BRSetPreviewClass({});
        pp::setPrintSystem(nullptr);
    }

    void preview(exporttest::ListReport &list, const std::function<void(TBRStandardPreview &)> &steps)
    {
        showModally(list.report, steps);
    }

    // Runs act once, during the job that the save dialog's answer starts, when the job's
    // progress window shows at least percent (any moment of the job when percent is 0).
    static void duringJob(JobDialogs &dialogs, int percent, std::function<void()> act)
    {
        auto *timer = new QTimer;
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [timer, &dialogs, percent, act] {
            if (!dialogs.saveAnswered)
                return;
            if (percent > 0) {
                const TBRProgressForm *form = shownProgressForm();
                if (!form || form->Gauge()->value() < percent)
                    return;
            }
            timer->stop();
            timer->deleteLater();
            act();
        });
        timer->start();
    }

    const std::vector<TBRExportFilterClass> m_filters {BRXLSFilterClass(), BRRTFFilterClass(), BRTextFilterClass(),
                                                       BRHTMLFilterClass(), TBRPDFFilter::FilterClass()};
    JobDialogs m_dialogs;
    ui::ScopedDialogService m_scoped {m_dialogs};
};

const QString kStopped = QStringLiteral("Lütfen Dikkat! Kaydetme durduruldu: \"%1\" dosyası yazılmadı.");

} // namespace

// Kaydet in every format, stopped half-way by Kapat or by the progress window's Cancel
// (clicked through its window while the preview is modal): the chosen name holds the old
// file byte for byte, or nothing; no hidden file is left; the clerk is told. Kaydet, Yükle,
// Yazdır and Ayar pressed meanwhile are refused, and after a Cancel the preview stays and
// saves whole.
TEST_F(PreviewJobsTest, AStoppedSaveKeepsNothing)
{
    enum Stop { Kapat, Cancel };
    struct Case {
        const char *file;
        Stop stop;
        bool oldFile;
    };
    const Case cases[] = {
        {"rapor.pdf", Kapat, false}, {"rapor.pdf", Cancel, true}, {"rapor.htm", Kapat, true},
        {"rapor.htm", Cancel, false}, {"rapor.xls", Kapat, false}, {"rapor.xls", Cancel, true},
        {"rapor.rtf", Kapat, true},   {"rapor.rtf", Cancel, false}, {"rapor.txt", Kapat, false},
        {"rapor.txt", Cancel, true},  {"rapor.BRP", Kapat, true},   {"rapor.BRP", Kapat, false},
    };
    const QByteArray old("Dünkü rapor: dokunulmamalı.\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.stop == Kapat ? " Kapat" : " Cancel") + (c.oldFile ? " old" : ""));
        QTemporaryDir dir;
        const QString target = dir.filePath(QString::fromLatin1(c.file));
        if (c.oldFile) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const bool stored = target.endsWith(QLatin1String(".BRP"));
        // Enough rows that a stored report takes many blocks to write and an export many
        // records to generate.
        exporttest::ListReport list(stored ? 20000 : 3000);
        list.report.ShowProgress = true;
        m_dialogs.saveAnswered = false;
        m_dialogs.messages.clear();
        bool stayed = false;
        preview(list, [&](TBRStandardPreview &window) {
            m_dialogs.fileAnswers = {target};
            duringJob(m_dialogs, stored ? 0 : 20, [&] {
                // Another job is refused while this one runs.
                m_dialogs.fileAnswers.push_back(dir.filePath(QStringLiteral("ikinci.pdf")));
                clickTool(window, "SaveReport");
                clickTool(window, "LoadReport");
                clickTool(window, "Print");
                clickTool(window, "PrintSetup");
                EXPECT_EQ(m_dialogs.fileAnswers.size(), 1u); // no file was asked for
                if (c.stop == Kapat)
                    QTest::mouseClick(window.ExitButton(), Qt::LeftButton);
                else
                    clickThroughWindow(shownProgressForm()->CancelButton());
            });
            clickTool(window, "SaveReport");
            EXPECT_TRUE(m_dialogs.saveAnswered);
            EXPECT_TRUE(m_dialogs.said(kStopped.arg(target)));
            EXPECT_TRUE(m_dialogs.said(QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken kaydedilemez.")));
            EXPECT_TRUE(m_dialogs.said(QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken başka bir rapor yüklenemez.")));
            EXPECT_TRUE(m_dialogs.said(QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken yazdırılamaz.")));
            EXPECT_TRUE(
                m_dialogs.said(QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken yazıcı ayarları değiştirilemez.")));
            if (c.stop == Cancel) {
                stayed = window.isVisible();
                m_dialogs.messages.clear();
                const QString whole = dir.filePath(QStringLiteral("tam.txt"));
                m_dialogs.fileAnswers = {whole};
                clickTool(window, "SaveReport");
                EXPECT_TRUE(m_dialogs.messages.empty()) << m_dialogs.lastMessage().text.toStdString();
                EXPECT_TRUE(readAll(whole).contains("3000,50"));
                QFile::remove(whole);
            }
        });
        if (c.stop == Cancel) {
            EXPECT_TRUE(stayed);
        }
        if (c.oldFile) {
            EXPECT_EQ(readAll(target), old);
            EXPECT_EQ(entries(dir), QStringList {QString::fromLatin1(c.file)});
        } else {
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_EQ(entries(dir), QStringList {});
        }
    }
}

// Yükle of files that cannot be loaded: one past the format's 2 GB (sparse, with a report's
// header), one that is no report, a named pipe and a folder. Each is refused with its
// reason before anything of it is read beyond its header (none of it is copied to the
// temporary folder), without waiting on the pipe, the window's timer ticking meanwhile; the
// pages on show stay.
TEST_F(PreviewJobsTest, YukleJudgesAFileBeforeCopyingIt)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("buyuk.BRP"));
    const QString notes = dir.filePath(QStringLiteral("notlar.BRP"));
    const QString pipe = dir.filePath(QStringLiteral("boru.BRP"));
    const QString folder = dir.filePath(QStringLiteral("klasor.BRP"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8 << 20, 'x'));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString prefix = QStringLiteral("Lütfen Dikkat! Rapor yüklenemedi.\n");
    struct Case {
        QString file;
        QString message;
    };
    const Case cases[] = {
        {big, prefix + QStringLiteral("\"%1\": Rapor dosyası bozuk: dosya 2 GB'tan büyük.").arg(big)},
        {notes, prefix + QStringLiteral("\"%1\": Bu bir rapor dosyası değil: başlığı biçim sözcüğüyle başlamıyor.")
                             .arg(notes)},
        {pipe, QStringLiteral("Bu bir dosya değil")},
        {folder, QStringLiteral("Bu bir dosya değil")},
    };
    exporttest::ListReport list(200);
    preview(list, [&](TBRStandardPreview &window) {
        const int pages = window.Printer()->PageCount();
        const QString whole = dir.filePath(QStringLiteral("tam.BRP"));
        ASSERT_TRUE(window.Printer()->Save(whole));
        {
            QFile f(big);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(readAll(whole).left(128));
            ASSERT_TRUE(f.resize(3LL << 30)); // a hole, not bytes on the disk
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(c.file.toStdString());
            m_dialogs.messages.clear();
            m_dialogs.fileAnswers = {c.file};
            const qint64 readBefore = bytesRead();
            const cupstest::TimerGaps gaps;
            clickTool(window, "LoadReport");
            EXPECT_LT(bytesRead() - readBefore, 1 << 20);
            EXPECT_LT(gaps.longestMs(), 2000); // gives up: a copy of the file would hold it far longer
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(m_dialogs.messages[0].text, c.message);
            EXPECT_FALSE(window.Printer()->PagesFromFile());
            EXPECT_EQ(window.Printer()->PageCount(), pages);
        }
        // A report file loads, and only its own bytes are read.
        m_dialogs.messages.clear();
        m_dialogs.fileAnswers = {whole};
        const qint64 readBefore = bytesRead();
        clickTool(window, "LoadReport");
        EXPECT_TRUE(m_dialogs.messages.empty()) << m_dialogs.lastMessage().text.toStdString();
        EXPECT_TRUE(window.Printer()->PagesFromFile());
        EXPECT_EQ(window.Printer()->PageCount(), pages);
        EXPECT_LT(bytesRead() - readBefore, 2 * QFileInfo(whole).size() + (1 << 20));
    });
}

// The end of every run reaches the preview's buttons, and a click on them at once is
// carried out: in many previews of a report of some 90 pages, each opened modally while its
// run goes on, Yazdır and Ayar are offered once the run has ended, and Yazdır clicked the
// moment it is offered prints the report.
TEST_F(PreviewJobsTest, TheEndOfEveryRunReachesTheButtons)
{
    exporttest::ListReport list(4000);
    int printed = 0;
    list.report.AfterPrint = [&printed] { ++printed; };
    constexpr int kRuns = 30;
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(run);
        bool offered = false;
        int pages = 0;
        QTimer::singleShot(0, [&] {
            QPointer<TBRStandardPreview> window;
            // Yazdır is clicked the moment it is offered.
            offered = waitFor([&] {
                window = shownPreview();
                return window && window->Action(QStringLiteral("Print"))->isEnabled();
            });
            if (!window)
                return;
            clickTool(*window, "Print");
            // The run has ended for the report too: its end shows on both buttons.
            EXPECT_TRUE(waitFor([&] { return list.report.Available(); }));
            BRDeliverPostedMessages();
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->Action(QStringLiteral("Print"))->isEnabled());
            EXPECT_TRUE(window->Action(QStringLiteral("PrintSetup"))->isEnabled());
            pages = window->Printer()->PageCount();
            QTest::mouseClick(window->ExitButton(), Qt::LeftButton);
        });
        list.report.PreviewModal();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(offered);
        EXPECT_GE(pages, 80);
        EXPECT_EQ(printed, run) << m_dialogs.lastMessage().text.toStdString();
    }
}

// Yükle of a large stored report: the file is copied and checked off the GUI thread, whose
// timer goes on ticking meanwhile, and the report loads whole.
TEST_F(PreviewJobsTest, YukleOfALargeReportKeepsTheWindowLive)
{
    exporttest::ListReport list(100000); // some 2,300 pages, 60 MB
    QTemporaryDir dir;
    preview(list, [&](TBRStandardPreview &window) {
        const int pages = window.Printer()->PageCount();
        const QString whole = dir.filePath(QStringLiteral("buyuk.BRP"));
        ASSERT_TRUE(window.Printer()->Save(whole));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(0);
        m_dialogs.messages.clear();
        m_dialogs.fileAnswers = {whole};
        clickTool(window, "LoadReport");
        timer.stop();
        EXPECT_GT(ticks, 0);
        EXPECT_TRUE(m_dialogs.messages.empty()) << m_dialogs.lastMessage().text.toStdString();
        EXPECT_TRUE(window.Printer()->PagesFromFile());
        EXPECT_EQ(window.Printer()->PageCount(), pages);
        EXPECT_EQ(window.StatusPanel(1), QStringLiteral(" Sayfa   1 / %1").arg(pages));
    });
}
