#pragma once
// The one application object of a widget test executable. Never destroyed: tearing Qt
// down during static destruction is not safe.
#include <QApplication>

inline QApplication &testApp()
{
    static int argc = 1;
    static char name[] = "test_platform_ui";
    static char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    return *application;
}
