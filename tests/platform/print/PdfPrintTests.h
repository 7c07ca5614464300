#pragma once
// What the printing tests share: the GUI application that PDF printers need, and the page
// sizes of a printed PDF as pdfinfo reads them.
#include "platform/sys/Process.h"

#include <QGuiApplication>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>

#include <gtest/gtest.h>

namespace pdfprint {

inline void ensureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_platform_print";
    static char *argv[] = {name, nullptr};
    // Never destroyed: tearing the application down at exit runs Qt's clean-up after
    // the objects it cleans up are gone.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

// Page sizes in points of every page of a PDF, as pdfinfo reports them.
inline QList<QSizeF> pdfPageSizes(const QString &path)
{
    const auto info = platform::sys::runProcess(QStringLiteral("pdfinfo"),
                                                {QStringLiteral("-f"), QStringLiteral("1"),
                                                 QStringLiteral("-l"), QStringLiteral("9999"), path});
    EXPECT_TRUE(info.ok()) << info.standardError.toStdString();
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    auto it = line.globalMatch(QString::fromUtf8(info.standardOutput));
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

} // namespace pdfprint
