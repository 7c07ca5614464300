/*
 * A bar of ten tool buttons, indexed by the Button enum, that drives a data set. A mouse click and
 * click() follow the same path: click checks that the button is enabled, runs the action under
 * guarded and then refreshes the buttons. run calls beforeAction, then the data set operation,
 * then onClick. updateButtons also runs on the data set's active, state, current and layout
 * signals, so the enabled flags follow the data set between clicks.
 */
#include "platform/ui/DBNavigator.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace platform::ui {

using platform::db::DataSet;

namespace {

struct ButtonLook
{
    const char16_t *text;
    const char16_t *hint;
};

// Rows must follow the order of the Button enum, because the constructor casts each row index to a
// Button.
constexpr ButtonLook kLooks[DBNavigator::ButtonCount] = {
    {u"|\u25C0", u"İlk kayıt"},  {u"\u25C0", u"Önceki kayıt"}, {u"\u25B6", u"Sonraki kayıt"},
    {u"\u25B6|", u"Son kayıt"},  {u"+", u"Kayıt ekle"},        {u"\u2212", u"Kaydı sil"},
    {u"\u25B2", u"Düzenle"},     {u"\u2713", u"Kaydet"},       {u"\u2717", u"Vazgeç"},
    {u"\u21BB", u"Yenile"},
};

}  // namespace

DBNavigator::DBNavigator(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromUtf16(kLooks[i].text));
        b->setToolTip(QString::fromUtf16(kLooks[i].hint));
        b->setAutoRaise(false);
        b->setMinimumWidth(28);
        layout->addWidget(b);
        m_buttons[i] = b;
        // i is captured by value, so each button's lambda keeps its own Button.
        connect(b, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
    }
    updateButtons();
}

void DBNavigator::setDataSet(DataSet *dataSet)
{
    // Every connection from the previous data set to this bar is dropped, so its signals stop
    // updating the buttons.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &DataSet::activeChanged, this, &DBNavigator::updateButtons);
        connect(dataSet, &DataSet::stateChanged, this, &DBNavigator::updateButtons);
        connect(dataSet, &DataSet::currentChanged, this, &DBNavigator::updateButtons);
        connect(dataSet, &DataSet::layoutReset, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

// Only visibility changes: a hidden button keeps its enabled state, and click() can still run it.
void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(buttons.contains(static_cast<Button>(i)));
}

// Reflects the state computed by the last updateButtons, which is what click checks before acting.
bool DBNavigator::isButtonEnabled(Button button) const { return m_buttons[button]->isEnabled(); }

void DBNavigator::click(Button button)
{
    // A programmatic click obeys the same enabled rules as a mouse click, and it does nothing when
    // no data set is set.
    if (!m_dataSet || !isButtonEnabled(button))
        return;
    // updateButtons runs whether or not the action threw, so the buttons match the data set's
    // state after a failure too.
    guarded([&] { run(button); }, this);
    updateButtons();
}

void DBNavigator::run(Button button)
{
    DataSet &ds = *m_dataSet;
    // Only Aborted is caught here, which ends the action silently without onClick. Any other
    // exception from beforeAction leaves run and reaches guarded.
    if (beforeAction) {
        try {
            beforeAction(button);
        } catch (const platform::db::Aborted &) {
            return;
        }
    }
    bool done = true;   // false when a Before... handler of the data set aborted it
    // insert, edit, post and remove report false when a handler of the data set aborted them. The
    // navigation calls, cancel and refresh are treated as always done.
    switch (button) {
    case First: ds.first(); break;
    case Prior: ds.prior(); break;
    case Next: ds.next(); break;
    case Last: ds.last(); break;
    case Insert: done = ds.insert(); break;
    case Edit: done = ds.edit(); break;
    case Post: done = ds.post(); break;
    case Cancel: ds.cancel(); break;
    case Refresh: ds.refresh(); break;
    case Delete:
        // With confirmation on, any answer other than OK returns before remove, so onClick does
        // not run.
        if (m_confirmDelete
            && messageBox(QStringLiteral("Kayıt silinsin mi?"), QStringLiteral("Onay"),
                          MbOkCancel | MbIconQuestion, this) != IdOk)
            return;
        done = ds.remove();
        break;
    }
    if (!done)
        return;
    if (onClick)
        onClick(button);
}

void DBNavigator::updateButtons()
{
    const DataSet *ds = m_dataSet;
    const bool active = ds && ds->isActive();
    // Insert state counts as editing, as Edit does, so in either state only Post and Cancel can
    // modify the data.
    const bool editing = active
                         && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
    const bool browsing = active && !editing;
    const bool modify = active && ds->canModify();
    const bool any = active && !ds->isEmpty();
    // First and Prior turn off at the beginning of the data set, and Next and Last at its end.
    // When the only record is current and both bof and eof are true, all four are disabled.
    m_buttons[First]->setEnabled(active && !ds->bof());
    m_buttons[Prior]->setEnabled(active && !ds->bof());
    m_buttons[Next]->setEnabled(active && !ds->eof());
    m_buttons[Last]->setEnabled(active && !ds->eof());
    // Insert needs a modifiable data set in browse state. Delete and Edit also need at least one
    // record, and Post and Cancel only apply while editing.
    m_buttons[Insert]->setEnabled(modify && browsing);
    m_buttons[Delete]->setEnabled(modify && browsing && any);
    m_buttons[Edit]->setEnabled(modify && browsing && any);
    m_buttons[Post]->setEnabled(modify && editing);
    m_buttons[Cancel]->setEnabled(modify && editing);
    // Refresh does not require canModify, only an active data set that is not in the middle of an
    // edit.
    m_buttons[Refresh]->setEnabled(active && browsing);
}

}  // namespace platform::ui
