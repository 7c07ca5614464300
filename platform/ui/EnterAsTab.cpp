#include "platform/ui/EnterAsTab.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace platform::ui {

namespace {

class EnterFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && key->modifiers() == Qt::NoModifier) {
                // The widget handles a Tab as a move to the next control in its window.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(watched, &tab);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void enterMovesFocus(QWidget *widget)
{
    widget->installEventFilter(new EnterFilter(widget));
}

bool isFocusExit(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

bool refusesKey(const QEvent *event, bool (*accepts)(QChar))
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<const QKeyEvent *>(event)->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    for (QChar c : text) {
        if (!accepts(c))
            return true;
    }
    return false;
}

}  // namespace platform::ui
