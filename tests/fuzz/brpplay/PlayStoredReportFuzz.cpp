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

// The printer objects see no printers while an input runs: their print system is not what
// is tested here. The one in use before is put back.
class NoPrinters
{
public:
    NoPrinters()
        : m_previous(platform::print::printSystem())
    {
        static const std::shared_ptr<platform::print::PrintSystem> none = [] {
            platform::print::FakePrinter::Setup setup;
            setup.printers.clear();
            return std::make_shared<platform::print::FakePrintSystem>(setup);
        }();
        platform::print::setPrintSystem(none);
    }
    ~NoPrinters() { platform::print::setPrintSystem(m_previous); }
    NoPrinters(const NoPrinters &) = delete;
    NoPrinters &operator=(const NoPrinters &) = delete;

private:
    std::shared_ptr<platform::print::PrintSystem> m_previous;
};

// Text needs the font database of a GUI application (the libFuzzer entry makes one; a test
// without one gets one here).
void ensureApplication()
{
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

    const NoPrinters noPrinters;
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
