/*
 * Binds Qt input widgets to one field of the current record of a DataSet. FieldLink holds the data
 * set and field name, listens to the data set's signals and emits changed(), and each control then
 * redraws itself in showValue inside showReading, so the widget's own change signals are not taken
 * for typing. User input goes back through FieldLink::write, which puts the data set into edit and
 * sets the field's value. While that write runs, m_writing holds back the announcements it causes.
 * CheckList is a plain checkable list with no binding.
 */
#include "platform/ui/DataControls.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/ErrorBox.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace platform::ui {

using platform::db::DataSet;
using platform::db::Field;

namespace {

// Shows a value without taking the control's change signals for typing.
template <typename Show>
void showReading(FieldLink &link, Show &&show)
{
    // The previous flag is restored rather than cleared, so a showReading nested inside another
    // leaves the outer one still in force.
    const bool before = link.isReading();
    link.setReading(true);
    show();
    link.setReading(before);
}

}  // namespace

FieldLink::FieldLink(QObject *parent)
    : QObject(parent)
{
}

void FieldLink::setField(DataSet *dataSet, const QString &fieldName)
{
    // Dropping the old connections first means rebinding, even to the same data set, never leaves
    // two sets of signals driving announce.
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    m_fieldName = fieldName;
    if (dataSet) {
        m_connections << connect(dataSet, &DataSet::activeChanged, this, &FieldLink::announce)
                      << connect(dataSet, &DataSet::stateChanged, this, &FieldLink::announce)
                      << connect(dataSet, &DataSet::layoutReset, this, &FieldLink::announce)
                      << connect(dataSet, &DataSet::currentChanged, this, &FieldLink::announce)
                      << connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
                             // Only a change to the shown record counts, with row compared to
                             // recNo() minus one: recNo 3 matches row 2, and any other row is
                             // ignored.
                             if (m_dataSet && row == m_dataSet->recNo() - 1)
                                 announce();
                         });
    }
    // Called even with a null data set, so the control is cleared at once (field() returns null
    // and the controls show empty text).
    announce();
}

void FieldLink::announce()
{
    // Edits made by write itself fire stateChanged and rowChanged on the data set; redrawing then
    // would overwrite the widget while the user is typing.
    if (!m_writing)
        emit changed();
}

Field *FieldLink::field() const
{
    // m_dataSet is a QPointer, so a destroyed data set reads as null here, just like a closed one.
    if (!m_dataSet || !m_dataSet->isActive())
        return nullptr;
    return m_dataSet->findField(m_fieldName);
}

bool FieldLink::canEdit() const
{
    const Field *f = field();
    // m_dataSet is known to be non-null here because field() returned a field.
    return f && !f->isReadOnly() && !f->isCalculated() && m_dataSet->canModify();
}

bool FieldLink::beginEdit()
{
    if (!canEdit())
        return false;
    const DataSet::State state = m_dataSet->state();
    // An insert in progress stays an insert; edit() is only called from browsing.
    if (state == DataSet::State::Edit || state == DataSet::State::Insert)
        return true;
    bool ok = false;
    // ok stays false unless the lambda run by guarded sets it.
    guarded([&] { ok = m_dataSet->edit(); });
    return ok;
}

void FieldLink::write(const QVariant &value)
{
    // Signals fired while showValue sets the widget's text land here and are dropped.
    if (m_reading)
        return;
    // The control already shows what was typed: its own echo is not shown back.
    m_writing = true;
    // The && short-circuit sets the value only after beginEdit succeeded, and both steps must
    // report success for ok to be true.
    const bool ok = beginEdit() && guarded([&] { field()->setValue(value); });
    m_writing = false;
    // announce was held back during the write, so the stored value has to be requested explicitly.
    if (!ok)
        emit changed();   // show the stored value again
}

// ---- DBEdit

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // textEdited fires only for user edits, not for setText, so only typing reaches write.
    connect(&m_link, &FieldLink::changed, this, &DBEdit::showValue);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Clearing the box writes a null value, not an empty string.
        m_link.write(text.isEmpty() ? QVariant() : QVariant(text));
    });
}

void DBEdit::setDataField(DataSet *dataSet, const QString &fieldName)
{
    m_link.setField(dataSet, fieldName);
}

void DBEdit::showValue()
{
    // While editing the box shows asString(), which the user can retype; while browsing it shows
    // displayText().
    showReading(m_link, [this] {
        const Field *f = m_link.field();
        // While editing, the plain value is shown; when browsing, the display text.
        const bool editing = f && (f->dataSet().state() == DataSet::State::Edit
                                   || f->dataSet().state() == DataSet::State::Insert);
        setText(!f ? QString() : editing ? f->asString() : f->displayText());
        // The length limit is only set for String fields with a positive size; other fields keep
        // whatever maximum was set before.
        if (f && f->dataType() == platform::db::FieldType::String && f->size() > 0)
            setMaxLength(f->size());
        // Read-only is recomputed on every show, because canEdit changes when the data set opens,
        // closes or loses the right to modify.
        setReadOnly(!m_link.canEdit());
    });
}

// ---- DBMemo

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(&m_link, &FieldLink::changed, this, &DBMemo::showValue);
    // textChanged also fires for setPlainText, so the reading check is needed here. Unlike DBEdit,
    // an empty memo writes an empty string.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_link.isReading())
            m_link.write(toPlainText());
    });
}

void DBMemo::setDataField(DataSet *dataSet, const QString &fieldName)
{
    m_link.setField(dataSet, fieldName);
}

void DBMemo::showValue()
{
    showReading(m_link, [this] {
        const Field *f = m_link.field();
        const QString text = f ? f->asString() : QString();
        // Setting the text only when it differs keeps the cursor and undo history when the stored
        // text already matches.
        if (text != toPlainText())
            setPlainText(text);
        setReadOnly(!m_link.canEdit());
    });
}

// ---- DBComboBox

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // The field takes any typed text, and NoInsert keeps that text from being added to the list.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(&m_link, &FieldLink::changed, this, &DBComboBox::showValue);
    // currentTextChanged fires for both selection and typing.
    connect(this, &QComboBox::currentTextChanged, this, &DBComboBox::userChanged);
}

void DBComboBox::setDataField(DataSet *dataSet, const QString &fieldName)
{
    m_link.setField(dataSet, fieldName);
}

void DBComboBox::userChanged(const QString &text)
{
    if (m_link.isReading())
        return;
    const Field *f = m_link.field();
    // Re-selecting the value already stored does not put the data set into edit.
    if (f && f->asString() == text)
        return;
    m_link.write(text.isEmpty() ? QVariant() : QVariant(text));
}

void DBComboBox::showValue()
{
    showReading(m_link, [this] {
        const Field *f = m_link.field();
        const QString text = f ? f->asString() : QString();
        // A stored value that matches an item selects it; any other value is shown as free text in
        // the edit line.
        const int index = findText(text);
        if (index >= 0)
            setCurrentIndex(index);
        else
            setEditText(text);
        // The box is disabled while no field is bound or the data set is closed.
        setEnabled(f != nullptr);
        if (lineEdit())
            lineEdit()->setReadOnly(!m_link.canEdit());
    });
}

// ---- DBRadioGroup

DBRadioGroup::DBRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
    , m_buttons(new QButtonGroup(this))
{
    // The layout is created with the group as its parent; setItems reaches it through layout().
    new QVBoxLayout(this);
    connect(&m_link, &FieldLink::changed, this, &DBRadioGroup::showValue);
    connect(m_buttons, &QButtonGroup::idClicked, this, &DBRadioGroup::userChose);
}

void DBRadioGroup::setItems(const QStringList &items, const QStringList &values)
{
    // The buttons are removed and deleted so that the ids, which are list indexes, start again at
    // 0.
    for (QAbstractButton *b : m_buttons->buttons()) {
        m_buttons->removeButton(b);
        delete b;
    }
    m_items = items;
    m_values = values;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        layout()->addWidget(button);
        // The button id equals the item index, and idClicked passes that id to userChose and
        // valueOf.
        m_buttons->addButton(button, i);
    }
    showValue();
}

QString DBRadioGroup::valueOf(int index) const
{
    // Example: with items {A,B,C} and values {1,2}, index 1 gives "2" and index 2 falls back to
    // "C".
    return index < m_values.size() ? m_values[index] : m_items.value(index);
}

void DBRadioGroup::setDataField(DataSet *dataSet, const QString &fieldName)
{
    m_link.setField(dataSet, fieldName);
}

int DBRadioGroup::itemIndex() const { return m_buttons->checkedId(); }

void DBRadioGroup::userChose(int index)
{
    m_link.write(valueOf(index));
    // Redrawing after the write puts the checked button back to the stored value when the write
    // failed, because announce stayed silent during it.
    showValue();
}

void DBRadioGroup::showValue()
{
    showReading(m_link, [this] {
        const Field *f = m_link.field();
        const QString value = f ? f->asString() : QString();
        int found = -1;
        // The first matching item wins. A null field matches no item, not even one whose value is
        // empty.
        for (int i = 0; i < m_items.size() && found < 0; ++i)
            if (f && !f->isNull() && valueOf(i) == value)
                found = i;
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // every button is set, for example when found is -1.
        m_buttons->setExclusive(false);
        for (QAbstractButton *b : m_buttons->buttons())
            b->setChecked(m_buttons->id(b) == found);
        m_buttons->setExclusive(true);
        const bool editable = m_link.canEdit();
        for (QAbstractButton *b : m_buttons->buttons())
            b->setEnabled(editable);
    });
}

// ---- CheckList

CheckList::CheckList(QWidget *parent)
    : QListWidget(parent)
{
}

void CheckList::setItems(const QStringList &items)
{
    // Clearing deletes the old items before the new ones are added.
    clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, this);
        // Each item becomes checkable and starts unchecked.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList CheckList::items() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result << item(i)->text();
    return result;
}

bool CheckList::isChecked(int index) const
{
    // item() returns null for an index out of range, which reads as unchecked; setChecked ignores
    // such an index.
    const QListWidgetItem *it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void CheckList::setChecked(int index, bool checked)
{
    if (QListWidgetItem *it = item(index))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<bool> CheckList::checkedList() const
{
    QList<bool> result;
    for (int i = 0; i < count(); ++i)
        result << isChecked(i);
    return result;
}

}  // namespace platform::ui
