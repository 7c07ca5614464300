#pragma once
// Enter in a data-entry box moves the focus to the next control, as Tab does. The filter
// is owned by the widget it is installed on.
class QChar;
class QEvent;
class QWidget;

namespace platform::ui {

void enterMovesFocus(QWidget *widget);

// A focus-out that moves the focus to another control of the window: leaving for a pop-up
// or another window is no exit, so the control's exit checks wait.
bool isFocusExit(const QEvent *event);

// For a key filter: true when the event is a key press typing a printable character that
// `accepts` refuses. Control keys (backspace, Enter, arrows, shortcuts) always pass.
bool refusesKey(const QEvent *event, bool (*accepts)(QChar));

}  // namespace platform::ui
