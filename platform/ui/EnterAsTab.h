#pragma once
// Enter in a data-entry box moves the focus to the next control, as Tab does. The filter
// is owned by the widget it is installed on.
class QWidget;

namespace platform::ui {

void enterMovesFocus(QWidget *widget);

}  // namespace platform::ui
