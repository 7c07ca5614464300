#pragma once
// Data-aware controls: each shows one field of the current record of a platform::db data
// set and writes what the user types back into that field, putting the data set into edit
// first, as a clerk expects of a bound box. The data set must outlive the control;
// the control is owned by its Qt parent. Errors of the data set reach the default error box.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include "platform/db/DataSet.h"

#include <QPointer>
#include <QStringList>

class QButtonGroup;


namespace platform::ui {

// The binding shared by the controls: data set + field name, and when to re-read.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    explicit FieldLink(QObject *parent = nullptr);

    void setField(platform::db::DataSet *dataSet, const QString &fieldName);
    platform::db::DataSet *dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_fieldName; }
    platform::db::Field *field() const;   // null when closed or absent
    // True while the control may be typed into: an open data set that can be modified and
    // a field that is not read-only.
    bool canEdit() const;
    // Puts the data set into edit when it browses. False when it cannot.
    bool beginEdit();
    // Writes `value` into the field (after beginEdit); errors go to the default error box.
    void write(const QVariant &value);
    // Set while the control shows the field's value, so that its change signals are not
    // taken for typing.
    bool isReading() const { return m_reading; }
    void setReading(bool reading) { m_reading = reading; }

signals:
    // The control should show the field's value again.
    void changed();

private:
    void announce();

    QPointer<platform::db::DataSet> m_dataSet;
    QString m_fieldName;
    bool m_reading = false;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
};

class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void setDataField(platform::db::DataSet *dataSet, const QString &fieldName);
    FieldLink &link() { return m_link; }
    // A masked edit: Qt's input-mask syntax ("99.99.9999;_"). The text written back keeps
    // the mask's literal characters.
    void setEditMask(const QString &mask) { setInputMask(mask); }

private:
    void showValue();
    FieldLink m_link;
};

// A masked edit is a DBEdit with an input mask.
using DBMaskEdit = DBEdit;

class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void setDataField(platform::db::DataSet *dataSet, const QString &fieldName);
    FieldLink &link() { return m_link; }

private:
    void showValue();
    FieldLink m_link;
};

// An editable combo box: the field holds the text chosen or typed.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void setDataField(platform::db::DataSet *dataSet, const QString &fieldName);
    FieldLink &link() { return m_link; }

private:
    void showValue();
    void userChanged(const QString &text);
    FieldLink m_link;
};

// A group of radio buttons, one per item; the field holds the item's value (its text
// when no values are given). A value that matches no item checks none.
class DBRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString &title, QWidget *parent = nullptr);
    void setItems(const QStringList &items, const QStringList &values = {});
    QStringList items() const { return m_items; }
    void setDataField(platform::db::DataSet *dataSet, const QString &fieldName);
    FieldLink &link() { return m_link; }
    int itemIndex() const;   // -1 when none is checked

private:
    void showValue();
    void userChose(int index);
    QString valueOf(int index) const;
    FieldLink m_link;
    QStringList m_items;
    QStringList m_values;
    QButtonGroup *m_buttons;
};

// A list of items with check marks (not bound to a field).
class CheckList : public QListWidget
{
    Q_OBJECT
public:
    explicit CheckList(QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    QStringList items() const;
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    QList<bool> checkedList() const;
};

}  // namespace platform::ui
