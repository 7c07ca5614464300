#pragma once
// Enter in a data-entry box moves the focus to the next control, as Tab does. The filter
// is owned by the widget it is installed on.
#include <QDialog>

#include <functional>
#include <optional>

class QChar;
class QEvent;
class QLineEdit;
class QObject;
class QWidget;

namespace platform::ui {

// The widget that really receives the focus and the keys meant for `widget`: the end of its
// focus-proxy chain. The line edit inside an editable combo box or a date box hands its focus
// to the box, and the box passes keys and focus changes on by direct calls, so a filter on
// the inner line edit never sees them.
QWidget *focusReceiver(QWidget *widget);

// Installs `filter` where the focus and key events of `widget` arrive (see focusReceiver).
// A filter compares the watched object with focusReceiver(widget).
void filterInputOf(QWidget *widget, QObject *filter);

void enterMovesFocus(QWidget *widget);

// A focus-out that moves the focus to another control of the window: leaving for a pop-up
// or another window is no exit, so the control's exit checks wait.
bool isFocusExit(const QEvent *event);

// For a key filter: true when the event is a key press typing a printable character that
// `accepts` refuses. Control keys (backspace, Enter, arrows, shortcuts) always pass.
bool refusesKey(const QEvent *event, bool (*accepts)(QChar));

// For a key filter: the text `edit` would hold once the key press `event` types its printable
// characters (the selection replaced, the maximum length kept); nullopt for any other event.
std::optional<QString> textAfterKey(const QEvent *event, const QLineEdit *edit);

// An edit in progress in a data-entry window, which Escape and closing must not lose.
struct EditInProgress
{
    std::function<bool()> active;    // an edit is in progress
    std::function<void()> cancel;    // cancels it (or leaves it active: the user kept it)
    std::function<bool()> mayClose;  // asked before closing with an edit in progress
};

// Escape cancels the edit in progress and the window stays open (a dialog would close and
// lose it); closing the window while an edit is in progress asks `mayClose` first: false
// keeps the window and the edit, true cancels the edit and closes, unless the edit is still
// in progress after `cancel` (cancelling asked the user, who kept it). Without an edit,
// Escape and closing behave as usual. The filter is owned by `window`. A dialog that ends
// without a close event (reject, accept, done: its own buttons) is guarded by GuardedDialog;
// a window's own "exit" that only hides it asks mayLeaveEdit first.
void guardEditInProgress(QWidget *window, EditInProgress edit);

// True when `window` may be left: no guarded edit is in progress, or the user agreed to
// leave it (`mayClose`) and the edit has been cancelled.
bool mayLeaveEdit(QWidget *window);

// A dialog whose every way out (reject, accept, done, so its own buttons, Escape and the
// window's close) passes the edit guard of guardEditInProgress first.
class GuardedDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    void done(int result) override;
};

}  // namespace platform::ui
