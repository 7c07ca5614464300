// libFuzzer entry for loading a stored-report file and playing its pages.
#include "tests/fuzz/brpplay/PlayStoredReportFuzz.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzPlayStoredReport(data, size);
    return 0;
}

// Qt keeps the font-fallback patterns it asks Fontconfig for until the process ends; with
// the application object alive for the whole run they are not ours to report.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
