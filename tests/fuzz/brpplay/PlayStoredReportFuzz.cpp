#include "tests/fuzz/brpplay/PlayStoredReportFuzz.h"

#include "platform/gdi/MetafilePlayer.h"
#include "platform/print/FakePrinter.h"
#include "platform/sys/TempFile.h"
#include "report/BRError.h"
#include "report/BRPrntr.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{

constexpr int kMaxPagesPlayed = 16;

// Text needs the font database of a GUI application (the libFuzzer entry makes one; a test
// without one gets one here). The printer objects see no printers: their print system is not
// what is tested here.
void ensureApplication()
{
    static const bool printSystemSet = [] {
        platform::print::FakePrinter::Setup none;
        none.printers.clear();
        platform::print::setPrintSystem(std::make_shared<platform::print::FakePrintSystem>(none));
        return true;
    }();
    Q_UNUSED(printSystemSet);
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_brpplay";
    static char *argv[] = { name, nullptr };
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

platform::sys::TempFile &scratchFile()
{
    static std::unique_ptr<platform::sys::TempFile> file
        = platform::sys::TempFile::create(QStringLiteral("brpplay"));
    if (!file)
        std::abort();
    return *file;
}

} // namespace

void fuzzPlayStoredReport(const std::uint8_t *data, std::size_t size)
{
    ensureApplication();
    platform::sys::TempFile &scratch = scratchFile();
    QFile &file = scratch.file();
    if (!file.resize(0) || !file.seek(0)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size) || !file.flush())
        std::abort();

    const std::shared_ptr<TBRPrinter> printer = TBRPrinter::Create(nullptr);
    try {
        printer->Load(scratch.path());
    } catch (const EBRError &) {
        return;
    }
    // A loaded file has been checked whole: every page it counts must come back.
    QImage sheet(80, 110, QImage::Format_RGB32);
    const int last = std::min(printer->PageCount(), kMaxPagesPlayed);
    for (int n = 1; n <= last; ++n) {
        const std::optional<platform::gdi::Metafile> page = printer->GetPage(n);
        if (!page)
            std::abort();
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        platform::gdi::playMetafile(painter, *page, QRectF(0, 0, sheet.width(), sheet.height()));
    }
}
