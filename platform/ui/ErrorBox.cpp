/*
 * Reports errors to the user through dialogs(): a stop-icon OK box with a fixed title and an
 * optional details text. For a DbError, exceptionDetails returns its detail(). Application sends
 * every event dispatch through guarded.
 */
#include "platform/ui/ErrorBox.h"

#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

namespace platform::ui {

QString errorBoxTitle() { return QStringLiteral("Korvaden"); }

void showError(const QString &message, QWidget *parent, const QString &details)
{
    dialogs().messageBox(parent, MessageRequest{message, errorBoxTitle(), MbOk | MbIconStop, details});
}

QString exceptionMessage(const std::exception &error) { return QString::fromUtf8(error.what()); }

QString exceptionDetails(const std::exception &error)
{
    const auto *database = dynamic_cast<const platform::db::DbError *>(&error);
    return database ? database->detail() : QString();
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    // handled stays false unless the lambda run by guarded completes.
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace platform::ui
