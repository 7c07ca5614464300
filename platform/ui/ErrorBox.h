#pragma once
// The application's default error box: an error that escapes a handler is shown with
// its message (stop icon, "Tamam") and the window it came from stays usable.
// `guarded` runs a handler under that rule; Application does the same for every event.
#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

namespace platform::ui {

// Title of the default error box.
QString errorBoxTitle();
// `details` go behind the box's details button.
void showError(const QString &message, QWidget *parent = nullptr, const QString &details = {});
// The message of an exception: EBRError and database errors carry ours, others their what().
QString exceptionMessage(const std::exception &error);
// What a technician reads besides the message: a database error's own words; else empty.
QString exceptionDetails(const std::exception &error);

// Runs `handler`; an exception it throws is shown in the default error box and swallowed.
// Returns false when the handler failed.
template <typename Handler>
bool guarded(Handler &&handler, QWidget *parent = nullptr)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception &error) {
        showError(exceptionMessage(error), parent, exceptionDetails(error));
    } catch (...) {
        showError(QStringLiteral("Beklenmeyen bir hata oluştu."), parent);
    }
    return false;
}

// The application object: every event is delivered under the default error box.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace platform::ui
