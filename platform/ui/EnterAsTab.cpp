/*
 * Event filters for data-entry windows. EnterFilter, installed on a control's focus receiver,
 * turns an unmodified Enter into a Tab so the focus moves on. EditGuard, installed on a window,
 * catches Escape and Close while an edit is active, and mayLeaveEdit finds these guards by object
 * name so that hiding a window or ending a GuardedDialog asks the same question. The remaining
 * functions help other key and focus filters.
 */
#include "platform/ui/EnterAsTab.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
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
            // Enter with any modifier, and keys other than Enter, pass on unchanged.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && key->modifiers() == Qt::NoModifier) {
                // The widget handles a Tab as a move to the next control in its window.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(watched, &tab);
                // Swallowing the Enter keeps it from also reaching, for example, a dialog's
                // default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The object name lets mayLeaveEdit find guards among a window's children without a registry.
const char *const editGuardName = "platform_ui_EditGuard";

class EditGuard : public QObject
{
public:
    EditGuard(EditInProgress edit, QObject *parent)
        : QObject(parent)
        , m_edit(std::move(edit))
    {
        setObjectName(QString::fromLatin1(editGuardName));
    }

    bool mayLeave()
    {
        if (!m_edit.active())
            return true;
        if (!m_edit.mayClose())
            return false;
        // Cancelling may itself ask the user, who can still keep the edit.
        m_edit.cancel();
        // The active flag is checked again because cancel may leave the edit in progress.
        return !m_edit.active();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Keys the focused control left unhandled travel up to the window.
            const auto *key = static_cast<QKeyEvent *>(event);
            // Without an active edit, Escape passes on, so a dialog still closes as usual.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_edit.active()) {
                m_edit.cancel();
                return true;
            }
        } else if (event->type() == QEvent::Close && !mayLeave()) {
            // Ignoring the close event keeps the window open together with its edit.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    EditInProgress m_edit;
};

}  // namespace

QWidget *focusReceiver(QWidget *widget)
{
    // The loop stops at the first widget with no proxy, for example the combo box behind its inner
    // line edit.
    while (widget && widget->focusProxy())
        widget = widget->focusProxy();
    return widget;
}

void filterInputOf(QWidget *widget, QObject *filter)
{
    focusReceiver(widget)->installEventFilter(filter);
}

void enterMovesFocus(QWidget *widget)
{
    QWidget *receiver = focusReceiver(widget);
    // The filter is parented to the receiver and is destroyed with it.
    receiver->installEventFilter(new EnterFilter(receiver));
}

void guardEditInProgress(QWidget *window, EditInProgress edit)
{
    window->installEventFilter(new EditGuard(std::move(edit), window));
}

bool mayLeaveEdit(QWidget *window)
{
    for (QObject *child : window->children()) {
        // The name alone could be shared by any child, so the cast confirms the type. Every guard
        // is asked, and the first refusal stops the search.
        if (child->objectName() == QLatin1String(editGuardName)) {
            if (auto *guard = dynamic_cast<EditGuard *>(child); guard && !guard->mayLeave())
                return false;
        }
    }
    return true;
}

void GuardedDialog::done(int result)
{
    // A dialog's done() hides it without a close event the guard could see.
    if (mayLeaveEdit(this))
        QDialog::done(result);
}

bool isFocusExit(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    // Losing focus to a pop-up or to another window does not count as leaving the control.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

bool refusesKey(const QEvent *event, bool (*accepts)(QChar))
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<const QKeyEvent *>(event)->text();
    // Keys whose text starts with a non-printable character, or that carry no text, are never
    // refused.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    for (QChar c : text) {
        if (!accepts(c))
            return true;
    }
    return false;
}

std::optional<QString> textAfterKey(const QEvent *event, const QLineEdit *edit)
{
    if (!edit || event->type() != QEvent::KeyPress)
        return std::nullopt;
    const QString typed = static_cast<const QKeyEvent *>(event)->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return std::nullopt;
    QString text = edit->text();
    qsizetype at = edit->cursorPosition();
    // A selection is replaced: in "abcd" with "bc" selected and "x" typed, the result is "axd".
    // The result is then cut to maxLength().
    if (edit->hasSelectedText()) {
        at = edit->selectionStart();
        text.remove(at, edit->selectedText().size());
    }
    text.insert(at, typed);
    return text.left(edit->maxLength());
}

}  // namespace platform::ui
