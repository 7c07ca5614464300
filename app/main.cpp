// The program: starts the modules in their fixed order and runs the event loop until the
// login box closes.
#include "app/unAnaForm.h"
#include "app/unBandReps.h"
#include "app/unGirdiKutusu.h"
#include "platform/print/QtPrinter.h"
#include "platform/sys/Settings.h"
#include "platform/ui/ErrorBox.h"
#include "report_output/BRPrevReport.h"
#include "report_output/BRPrnSu.h"

#include <QCoreApplication>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    platform::sys::disableCoreDumps();
    platform::sys::takeSecretsFromEnvironment();
    // The C library reads the time zone once, instead of looking at /etc/localtime again for
    // every date it converts (a statement's result holds thousands). The zone is the same as
    // with TZ unset.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    platform::ui::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvaden"));
    // The program's title, which reports read as AppName.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvaden"));
    BRLoadDialogTranslations();
    platform::print::setPrintSystem(std::make_shared<platform::print::QtPrintSystem>());
    BRStartReportEngine();
    // The login box ends the program when it closes, even while the main window is open.
    app.setQuitOnLastWindowClosed(false);

    TfrmAnaForm anaForm;
    TfrmGirdiKutusu girdiKutusu(anaForm);
    anaForm.setGirdiKutusu(&girdiKutusu);
    TfrmBandReps bandReps(anaForm.ConnKorvadenMdb());
    anaForm.setBandReps(&bandReps);
    QObject::connect(&girdiKutusu, &TfrmGirdiKutusu::programSonu, &app,
                     [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

    girdiKutusu.show();
    return app.exec();
}
