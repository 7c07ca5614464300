#include "platform/ui/ErrorBox.h"

#include "platform/ui/Dialogs.h"

namespace platform::ui {

QString errorBoxTitle() { return QStringLiteral("Korvaden"); }

void showError(const QString &message, QWidget *parent)
{
    messageBox(message, errorBoxTitle(), MbOk | MbIconStop, parent);
}

QString exceptionMessage(const std::exception &error) { return QString::fromUtf8(error.what()); }

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace platform::ui
