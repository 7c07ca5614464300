#pragma once
// One column of a data set: its name, type and settings (label, display format, visible,
// read-only) and the value of the data set's current record. Fields are owned by their
// DataSet and keep their settings when the data set is closed and opened again; a field
// whose name no longer appears after a reopen is destroyed.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform::db {

class DataSet;

enum class FieldType {
    Unknown,
    String,    // text(n): QString
    Memo,      // long text: QString
    SmallInt,  // 16-bit: int
    Integer,   // 32-bit: int
    LargeInt,  // 64-bit: qlonglong
    Float,     // double
    Boolean,   // bool
    Date,      // QDate
    Time,      // QTime
    DateTime,  // QDateTime (local, no zone conversion)
    Blob       // QByteArray
};

bool isNumericType(FieldType type);
bool isDateTimeType(FieldType type);
bool isBlobType(FieldType type);  // Memo and Blob

class Field
{
public:
    Field(DataSet &dataSet, const QString &name, FieldType type, int size, bool calculated);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet &dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }        // characters of a text field, 0 when unknown
    int index() const { return m_index; }       // position in the data set's field list
    bool isCalculated() const { return m_calculated; }
    bool isNumeric() const { return isNumericType(m_type); }
    bool isBlob() const { return isBlobType(m_type); }

    // Settings, kept across reopening.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    // A float mask ("0.00", ",0.00", "#,##0.00;-#,##0.00") for numeric fields or a
    // date-time pattern ("dd.mm.yyyy") for date fields; empty: the default text.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Replaces displayText() when set (the field's OnGetText).
    void setOnGetText(std::function<QString(const Field &)> handler) { m_onGetText = std::move(handler); }

    // Value of the current record (null when the data set is closed or empty).
    QVariant value() const;
    bool isNull() const;
    QString asString() const;     // regional text without the display format; "" for null
    int asInteger() const;        // 0 for null; text is converted, a bad text throws DbError
    qlonglong asLargeInt() const;
    double asFloat() const;       // 0 for null
    bool asBoolean() const;
    QDateTime asDateTime() const; // invalid for null
    QDate asDate() const;
    QString displayText() const;  // onGetText, else the display format, else asString()

    // Writing: only while the data set edits or inserts (or, for a calculated field, while
    // it calculates); a read-only field refuses. Throws DbError.
    void setValue(const QVariant &value);
    void setAsString(const QString &text) { setValue(text); }
    void setAsInteger(int value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsDateTime(const QDateTime &value) { setValue(value); }
    void clear() { setValue(QVariant()); }

private:
    friend class DataSet;
    DataSet &m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    bool m_calculated;
    QString m_label;
    QString m_displayFormat;
    bool m_visible = true;
    bool m_readOnly = false;
    int m_index = -1;
    std::function<QString(const Field &)> m_onGetText;
};

// Text of a value under the program's regional settings (Turkish: decimal comma, short
// date dd.MM.yyyy), with an optional display format; used by Field and the item model.
QString formatFieldValue(const QVariant &value, FieldType type, const QString &displayFormat);

}  // namespace platform::db
