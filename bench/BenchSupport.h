#pragma once
// What the benchmarks share: the process's CPU clock (runs use a building thread, so the
// calling thread's clock would miss them) and the Qt application the painters need.
#include <QGuiApplication>

#include <ctime>

namespace benchsupport {

// CPU seconds of the whole process so far.
inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A GUI application on the offscreen platform, made once and never destroyed.
inline void ensureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "korvaden-bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

} // namespace benchsupport
