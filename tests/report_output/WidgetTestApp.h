#pragma once
// The QApplication the widget tests of this folder share.
#include <QApplication>

inline void ensureWidgetApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_report_output";
    static char *argv[] = {name, nullptr};
    // Never destroyed: tearing the application down at exit runs Qt's clean-up after
    // the objects it cleans up are gone.
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app);
}
