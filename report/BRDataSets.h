#pragma once
// The report engine's view of a data set: a named record set with typed fields, walked
// record by record. The engine never owns data sets; their owner (a form's data-set owner,
// a test) keeps them alive while reports and evaluators point at them. An adapter puts the
// database layer's data sets behind this interface.
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// How a field's value reaches an expression (by the field's class).
enum class TBRFieldKind {
    String, // text fields
    Memo, // long text fields: printed as lines, the field's text in expressions
    Integer, // integer, small-integer, word and large-integer fields (up to 64-bit)
    Float, // float, currency and BCD fields
    Boolean,
    Date, // date fields: the field's text
    DateTime, // date-time and time fields: the field's text
    Other // anything else (blobs, ...)
};

class TBRDataSet
{
public:
    virtual ~TBRDataSet() = default;

    virtual QString Name() const = 0; // component name, as used in "Name.Field"
    virtual bool Active() const = 0;

    // Navigation of the current record.
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual int RecordCount() const = 0;
    virtual int RecNo() const = 0; // 1-based; 0 when there is no current record

    // Fields of the current record, by index.
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int index) const = 0;
    virtual TBRFieldKind FieldKind(int index) const = 0;
    virtual QVariant FieldValue(int index) const = 0; // null when the field is empty
    virtual QString FieldText(int index) const = 0; // the field's display text

    // Index of the field with that name (ASCII case ignored), or -1.
    int FindField(const QString &name) const;
};

// A list of data sets to resolve field names against; the list does not own them.
class TBRDataSetList
{
public:
    void Add(TBRDataSet *dataSet) { m_items.push_back(dataSet); }
    void Remove(TBRDataSet *dataSet);
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TBRDataSet *Items(int index) const { return m_items.at(static_cast<size_t>(index)); }
    int IndexOf(const TBRDataSet *dataSet) const;
    // The first data set of that component name (ASCII case ignored), or nullptr.
    TBRDataSet *FindByName(const QString &name) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TBRDataSet *> m_items;
};

// The data sets a window (a form or one of its container controls) offers to reports, in
// creation order, with its child containers: the stand-in for the components a form owns.
// Neither data sets nor children are owned.
class TBRDataSetOwner
{
public:
    // One owned component: a data set or a child container (the other one is null).
    struct Component {
        TBRDataSet *DataSet = nullptr;
        const TBRDataSetOwner *Child = nullptr;
    };

    void AddDataSet(TBRDataSet *dataSet);
    void RemoveDataSet(TBRDataSet *dataSet);
    void AddChild(const TBRDataSetOwner *child);
    // The data sets alone, in creation order.
    const std::vector<TBRDataSet *> &DataSets() const { return m_dataSets; }
    // Data sets and children together, in creation order.
    const std::vector<Component> &Components() const { return m_components; }

private:
    std::vector<TBRDataSet *> m_dataSets;
    std::vector<Component> m_components;
};

// The data sets a report or the expression builder can use: with an owner, its components
// in creation order, a data set as itself and a child container searched the same way in
// its place; then, for each form of allForms in order, the form's own data sets (no
// recursion). Duplicates stay.
TBRDataSetList ListDataSets(
    const TBRDataSetOwner *owner, const std::vector<const TBRDataSetOwner *> &allForms = {});

// A record set held in memory: fixed fields, rows of values. Used where a report runs over
// data that is not in the database, and by tests.
class TBRMemoryDataSet : public TBRDataSet
{
public:
    struct Field {
        QString name;
        TBRFieldKind kind;
    };

    TBRMemoryDataSet(const QString &name, std::vector<Field> fields);

    void AppendRecord(std::vector<QVariant> values); // missing values are null
    void SetActive(bool active) { m_active = active; }

    QString Name() const override { return m_name; }
    bool Active() const override { return m_active; }
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override { return m_eof; }
    bool Bof() const override { return m_bof; }
    int RecordCount() const override { return static_cast<int>(m_rows.size()); }
    int RecNo() const override;
    int FieldCount() const override { return static_cast<int>(m_fields.size()); }
    QString FieldName(int index) const override;
    TBRFieldKind FieldKind(int index) const override;
    QVariant FieldValue(int index) const override;
    QString FieldText(int index) const override;

private:
    QString m_name;
    std::vector<Field> m_fields;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_active = true;
    int m_current = 0; // index of the current row
    bool m_eof = true;
    bool m_bof = true;
};
