/*
 * Holds a query's whole result in memory as rows of values, with data fields first and calculated
 * fields after them, a current row with bof/eof flags, and an edit buffer for the current row.
 * open() and refresh() take the result of fetch(), rebuild the fields, load the rows and run the
 * calculation handler on every row. Navigation and editing call the user's before/after handlers
 * through runHandler, where a handler that throws Aborted stops the operation, and they post or
 * cancel a pending edit first. post() writes the buffer to the update table by its key fields and
 * rereads the row; a write whose outcome was lost is looked for in the table or asked of the
 * server before anything is sent again. The signals to views are held back while controls are
 * disabled.
 */
#include "platform/db/DataSet.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/db/SqlText_p.h"
#include "platform/text/TurkishCase.h"

#include <QDateTime>

#include <algorithm>

namespace platform::db {

// Points the fields at one row for the duration of a calculation or a formatting call.
class PeekGuard
{
public:
    // Saves the previous peek row and restores it on destruction, so nested guards unwind
    // correctly; a negative peek row makes currentValue read the current row.
    PeekGuard(DataSet &dataSet, int row) : m_dataSet(dataSet), m_saved(dataSet.m_peekRow)
    {
        m_dataSet.m_peekRow = row;
    }
    ~PeekGuard() { m_dataSet.m_peekRow = m_saved; }
    PeekGuard(const PeekGuard &) = delete;
    PeekGuard &operator=(const PeekGuard &) = delete;

private:
    DataSet &m_dataSet;
    int m_saved;
};

namespace {

DbError notEditing()
{
    return DbError(QStringLiteral("Veri kümesi düzenleme ya da ekleme durumunda değil."));
}

// Nulls equal only nulls. LocateOptions apply only to text: numbers and dates always compare
// exactly.
bool valuesEqual(const QVariant &stored, const QVariant &wanted, DataSet::LocateOptions options)
{
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    const auto numeric = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    if (numeric(stored)) {
        bool ok = false;
        // A numeric stored value against text parses the text with a comma read as the decimal
        // point, so 12.5 matches "12,5"; Bool counts as numeric, so true matches 1. Text that is
        // no number never matches.
        const double w = wanted.toString().trimmed().replace(u',', u'.').toDouble(&ok);
        return (numeric(wanted) ? stored.toDouble() == wanted.toDouble() : ok && stored.toDouble() == w);
    }
    if (stored.typeId() == QMetaType::QDate || stored.typeId() == QMetaType::QDateTime) {
        const QDateTime a = stored.typeId() == QMetaType::QDate ? QDateTime(stored.toDate(), QTime(0, 0))
                                                                 : stored.toDateTime();
        QDateTime b;
        if (wanted.typeId() == QMetaType::QDate)
            b = QDateTime(wanted.toDate(), QTime(0, 0));
        else if (wanted.typeId() == QMetaType::QDateTime)
            b = wanted.toDateTime();
        else
            b = parseIsoDateTime(wanted.toString());
        // A QDate counts as its midnight, and text goes through parseIsoDateTime; an invalid
        // stored date matches nothing, not even another invalid one.
        return a.isValid() && a == b;
    }
    const QString s = stored.toString();
    const QString w = wanted.toString();
    const Qt::CaseSensitivity cs = options.testFlag(DataSet::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // PartialKey matches a prefix: "Ank" finds "Ankara".
    if (options.testFlag(DataSet::PartialKey))
        return s.startsWith(w, cs);
    return s.compare(w, cs) == 0;
}

}  // namespace

DataSet::DataSet(Connection &connection, QObject *parent) : QObject(parent), m_connection(connection) {}

DataSet::~DataSet() = default;

// Returns false only when the handler throws Aborted; any other exception passes on to the caller.
// An empty handler counts as success.
bool DataSet::runHandler(const DataSetEvents::Handler &handler)
{
    if (!handler)
        return true;
    try {
        handler(*this);
    } catch (const Aborted &) {
        return false;
    }
    return true;
}

// An empty table makes the set read-only (canModify); the key fields form the WHERE of every
// update, delete and reread.
void DataSet::setUpdateTarget(const QString &table, const QStringList &keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
}

// ---- opening and closing

void DataSet::open()
{
    if (isActive())
        return;
    // An aborting beforeOpen leaves the set closed without an error.
    if (!runHandler(m_events.beforeOpen))
        return;
    ResultSet result = fetch();
    // A statement that returns no result set is an error, not an empty set.
    if (!result.hasRows)
        throw DbError(QStringLiteral("Komut bir kayıt kümesi döndürmedi."));
    buildFields(result);
    // The state is Browse before the rows load, and goes back to Inactive with no rows if loading
    // or a calculation throws.
    m_state = State::Browse;
    try {
        loadRows(std::move(result));
    } catch (...) {
        m_rows.clear();
        m_state = State::Inactive;
        throw;
    }
    // The first row is current and bof is set; eof is set only when there is no row.
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit activeChanged(true);
    emit stateChanged(m_state);
    emitReset();
    emitCurrent();
    runHandler(m_events.afterOpen);
    if (!m_rows.empty())
        runHandler(m_events.afterScroll);
}

void DataSet::close()
{
    if (!isActive())
        return;
    // An aborting beforeClose keeps the set open. The fields are kept, so calculated fields and
    // field settings are still there at the next open.
    if (!runHandler(m_events.beforeClose))
        return;
    m_rows.clear();
    m_buffer.clear();
    m_changed.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_state = State::Inactive;
    emit activeChanged(false);
    emit stateChanged(m_state);
    emitReset();
    emitCurrent();
    runHandler(m_events.afterClose);
}

void DataSet::buildFields(const ResultSet &result)
{
    // Fields of the same name survive a reopen with their settings; columns named twice
    // (a join) get "_1", "_2" ... as the later ones' names.
    std::vector<std::unique_ptr<Field>> fresh;
    // Calculated fields are taken out first so that they end up after all data fields; their empty
    // slots in m_fields are skipped by the `old &&` test below.
    std::vector<std::unique_ptr<Field>> calculated;
    for (auto &f : m_fields) {
        if (f->isCalculated())
            calculated.push_back(std::move(f));
    }
    QStringList used;
    for (const ColumnInfo &column : result.columns) {
        QString name = column.name;
        // Case-insensitive: for columns ID, NAME, id the third becomes "id_1", or "id_2" when
        // "id_1" is already used.
        for (int n = 1; used.contains(name, Qt::CaseInsensitive); ++n)
            name = column.name + u'_' + QString::number(n);
        used.append(name);
        std::unique_ptr<Field> field;
        for (auto &old : m_fields) {
            if (old && platform::text::sameIdentifier(old->fieldName(), name)) {
                field = std::move(old);
                // A reused field keeps its settings but takes the new column's type and size;
                // fields whose name no column has are dropped.
                field->m_type = column.type;
                field->m_size = column.size;
                break;
            }
        }
        if (!field)
            field = std::make_unique<Field>(*this, name, column.type, column.size, false);
        fresh.push_back(std::move(field));
    }
    // Data fields occupy indexes 0 .. m_dataFieldCount-1; writing back and storedAsBuffered look
    // only at these.
    m_dataFieldCount = static_cast<int>(fresh.size());
    for (auto &f : calculated)
        fresh.push_back(std::move(f));
    m_fields = std::move(fresh);
    // Positions can change between opens, so every index is set again.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = static_cast<int>(i);
}

void DataSet::loadRows(ResultSet &&result)
{
    m_rows = std::move(result.rows);
    // Rows from the database have only data columns; widening gives each calculated field a slot.
    m_rows.widen(m_fields.size());  // room for the calculated fields
    for (int r = 0; r < recordCount(); ++r)
        calculateRow(r);
}

void DataSet::calculateRow(int row)
{
    // Nothing to do without a handler or without calculated fields.
    if (!m_events.onCalcFields || m_dataFieldCount == fieldCount())
        return;
    // The calculated slots are cleared first, so a value the handler leaves unset is null rather
    // than a stale one.
    for (int i = m_dataFieldCount; i < fieldCount(); ++i)
        m_rows[row][i] = QVariant();
    const State saved = m_state;
    m_state = State::CalcFields;
    // PeekGuard points field reads at this row, and CalcFields lets setCurrentValue write its
    // calculated fields. Restore is declared after it, so the state is put back first, even when
    // the handler throws.
    PeekGuard peek(*this, row);
    struct Restore
    {
        DataSet &ds;
        State state;
        ~Restore() { ds.m_state = state; }
    } restore{*this, saved};
    runHandler(m_events.onCalcFields);
}

void DataSet::refresh()
{
    checkActive();
    // A pending edit is posted or cancelled first; an aborted post stops the refresh.
    if (!checkBrowseMode())
        return;
    if (!runHandler(m_events.beforeRefresh))
        return;
    // The current row's key values are kept so that the same record can be found in the new
    // result.
    const QStringList keys = refreshKeyFields();
    QVariantList keyValues;
    if (m_current >= 0) {
        for (const QString &k : keys) {
            const Field *f = findField(k);
            keyValues.append(f ? m_rows[m_current][f->index()] : QVariant());
        }
    }
    const int oldRow = m_current;
    ResultSet result = fetch();
    if (!result.hasRows)
        throw DbError(QStringLiteral("Komut bir kayıt kümesi döndürmedi."));
    buildFields(result);
    loadRows(std::move(result));
    // Without a key match the same position is kept, clamped: old row 7 with 5 rows now becomes
    // row 4.
    m_current = m_rows.empty() ? -1 : qBound(0, oldRow, recordCount() - 1);
    if (!keys.isEmpty() && !keyValues.isEmpty()) {
        for (int r = 0; r < recordCount(); ++r) {
            bool same = true;
            for (int k = 0; k < keys.size() && same; ++k) {
                const Field *f = findField(keys[k]);
                // Empty options: key values must match exactly and case-sensitively.
                same = f && valuesEqual(m_rows[r][f->index()], keyValues[k], {});
            }
            if (same) {
                m_current = r;
                break;
            }
        }
    }
    m_bof = m_rows.empty() || m_current == 0;
    m_eof = m_rows.empty();
    emitReset();
    emitCurrent();
    runHandler(m_events.afterRefresh);
}

// ---- navigation

void DataSet::checkActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("Veri kümesi kapalıyken bu işlem yapılamaz."));
}

// A modified edit is posted, and false is returned when beforePost aborts it; an unmodified edit,
// including an untouched insert, is cancelled, which drops the blank row.
bool DataSet::checkBrowseMode()
{
    checkActive();
    if (!isEditing())
        return true;
    if (m_modified)
        return post();
    cancel();
    return true;
}

// Sets neither bof nor eof and runs no handler; callers do both.
void DataSet::scrollTo(int row)
{
    m_current = row;
    emitCurrent();
}

void DataSet::first()
{
    if (!checkBrowseMode() || !runHandler(m_events.beforeScroll))
        return;
    scrollTo(m_rows.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.empty();
    runHandler(m_events.afterScroll);
}

void DataSet::last()
{
    if (!checkBrowseMode() || !runHandler(m_events.beforeScroll))
        return;
    // On an empty set this is row -1, with both flags set.
    scrollTo(recordCount() - 1);
    m_bof = m_rows.empty();
    m_eof = true;
    runHandler(m_events.afterScroll);
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Returns how far the current row actually moved. With 5 rows and current 3, moveBy(4) targets 7,
// stops at 4, sets eof and returns 1.
int DataSet::moveBy(int distance)
{
    if (!checkBrowseMode())
        return 0;
    // Eof is set only by overshooting: from row 3 of 5, next() reaches row 4 with eof false, and
    // only a further next() sets it and returns 0.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    if (!runHandler(m_events.beforeScroll))
        return 0;
    m_bof = m_eof = false;
    const int from = m_current;
    const int target = m_current + distance;
    if (target >= recordCount()) {
        m_eof = true;
        scrollTo(recordCount() - 1);
    } else if (target < 0) {
        m_bof = true;
        scrollTo(m_rows.empty() ? -1 : 0);
    } else {
        scrollTo(target);
    }
    if (m_rows.empty())
        m_bof = m_eof = true;
    runHandler(m_events.afterScroll);
    return m_current - from;
}

int DataSet::recNo() const
{
    // One-based; 0 when closed or with no current row (-1 + 1).
    return isActive() ? m_current + 1 : 0;
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    // The same row returns before checkBrowseMode, so a pending edit stays open.
    if (m_rows.empty() || recNo - 1 == m_current)
        return;
    if (!checkBrowseMode() || !runHandler(m_events.beforeScroll))
        return;
    // Clamped: setRecNo(99) with 5 rows goes to row 4, and both flags are cleared even at the
    // ends.
    scrollTo(qBound(0, recNo - 1, recordCount() - 1));
    m_bof = m_eof = false;
    runHandler(m_events.afterScroll);
}

bool DataSet::locate(const QString &fieldNames, const QVariant &values, LocateOptions options)
{
    checkActive();
    // "A;B" takes `values` as a list with one value per name; a single name takes `values` itself.
    const QStringList names = fieldNames.split(u';', Qt::SkipEmptyParts);
    QVariantList wanted;
    if (names.size() > 1)
        wanted = values.toList();
    else
        wanted.append(values);
    if (names.isEmpty() || wanted.size() != names.size())
        throw DbError(QStringLiteral("Arama için alan ve değer sayıları uyuşmuyor."));
    std::vector<int> indexes;
    for (const QString &n : names)
        indexes.push_back(fieldByName(n.trimmed()).index());
    if (!checkBrowseMode())
        return false;
    // The search always starts at the first row, not at the current one; when nothing matches, the
    // current row stays and false is returned.
    for (int r = 0; r < recordCount(); ++r) {
        bool match = true;
        for (size_t k = 0; k < indexes.size() && match; ++k)
            match = valuesEqual(m_rows[r][indexes[k]], wanted[static_cast<int>(k)], options);
        if (match) {
            if (!runHandler(m_events.beforeScroll))
                return false;
            scrollTo(r);
            m_bof = m_eof = false;
            runHandler(m_events.afterScroll);
            return true;
        }
    }
    return false;
}

// ---- fields

Field *DataSet::field(int index) const
{
    // Null for an index out of range instead of throwing.
    if (index < 0 || index >= fieldCount())
        return nullptr;
    return m_fields[index].get();
}

Field *DataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (platform::text::sameIdentifier(f->fieldName(), name))
            return f.get();
    }
    return nullptr;
}

Field &DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DbError(QStringLiteral("%1: '%2' alanı bulunamadı.").arg(objectName(), name));
    return *f;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names.append(f->fieldName());
    return names;
}

Field &DataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    // Only while closed, because the row width is fixed when rows load; the field goes after the
    // data fields and keeps that place when buildFields runs.
    if (isActive())
        throw DbError(QStringLiteral("Hesaplanan alan ancak veri kümesi kapalıyken eklenebilir."));
    if (findField(name))
        throw DbError(QStringLiteral("'%1' adında bir alan zaten var.").arg(name));
    m_fields.push_back(std::make_unique<Field>(*this, name, type, size, true));
    m_fields.back()->m_index = fieldCount() - 1;
    return *m_fields.back();
}

QVariant DataSet::currentValue(int fieldIndex) const
{
    if (!isActive() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    // A peeked row wins over the current one. While editing, the current row is read from the
    // buffer, so unposted changes show; other rows come from the stored values.
    const int row = m_peekRow >= 0 ? m_peekRow : m_current;
    if (isEditing() && row == m_current)
        return m_buffer[fieldIndex];
    if (row < 0 || row >= recordCount())
        return {};
    return m_rows[row][fieldIndex];
}

void DataSet::setCurrentValue(Field &field, const QVariant &value)
{
    const int i = field.index();
    // During a calculation the value goes straight into the peeked row and neither marks the
    // record modified nor emits; only calculated fields may be written there.
    if (m_state == State::CalcFields) {
        if (!field.isCalculated())
            throw DbError(QStringLiteral("Hesaplama sırasında yalnız hesaplanan alanlar yazılabilir (%1).")
                              .arg(field.fieldName()));
        m_rows[m_peekRow][i] = value;
        return;
    }
    if (!isEditing())
        throw notEditing();
    if (field.isReadOnly())
        throw DbError(QStringLiteral("'%1' alanı değiştirilemez.").arg(field.fieldName()));
    m_buffer[i] = value;
    // The per-field flag limits an UPDATE to the changed columns; m_modified makes checkBrowseMode
    // post instead of cancel.
    m_changed[i] = true;
    m_modified = true;
    emitRow(m_current);
}

QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= recordCount())
        return {};
    // The peek row is set for the read and restored when the guard goes.
    PeekGuard peek(const_cast<DataSet &>(*this), row);
    return currentValue(fieldIndex);
}

QString DataSet::displayTextAt(int row, int fieldIndex) const
{
    const Field *f = field(fieldIndex);
    if (!f || row < 0 || row >= recordCount())
        return {};
    PeekGuard peek(const_cast<DataSet &>(*this), row);
    try {
        return f->displayText();
    } catch (const std::exception &) {
        return {};
    }
}

// ---- editing

void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool DataSet::canModify() const
{
    // Key fields are not checked here; writing and deleting throw without them.
    return isActive() && !m_updateTable.isEmpty();
}

bool DataSet::insert()
{
    return beginInsert(false);
}

bool DataSet::append()
{
    return beginInsert(true);
}

bool DataSet::beginInsert(bool atEnd)
{
    checkActive();
    if (!canModify())
        throw DbError(QStringLiteral("Veri kümesi salt okunur; kayıt eklenemez."));
    if (!checkBrowseMode() || !runHandler(m_events.beforeInsert))
        return false;
    // BeforeInsert may have moved the record; the new one goes before the current one.
    const int position = atEnd || m_current < 0 ? recordCount() : m_current;
    // The placeholder row is in m_rows at once; cancel removes it with dropCurrentRow.
    m_rows.insert(position);
    m_current = position;
    // The buffer starts all null with no field changed; onNewRecord may fill defaults, and these
    // count as changes.
    m_buffer = Row(m_fields.size());
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    m_bof = m_eof = false;
    setState(State::Insert);
    emitReset();
    emitCurrent();
    runHandler(m_events.onNewRecord);
    runHandler(m_events.afterInsert);
    return true;
}

bool DataSet::edit()
{
    checkActive();
    // Already editing returns true and runs no handler.
    if (isEditing())
        return true;
    if (!canModify())
        throw DbError(QStringLiteral("Veri kümesi salt okunur; kayıt değiştirilemez."));
    // Editing an empty set turns into appending a record.
    if (m_rows.empty())
        return append();
    if (!runHandler(m_events.beforeEdit))
        return false;
    const auto row = m_rows[m_current];
    // The whole row, calculated values included, is copied into the buffer.
    m_buffer.assign(row.begin(), row.end());
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    setState(State::Edit);
    runHandler(m_events.afterEdit);
    return true;
}

bool DataSet::post()
{
    checkActive();
    if (!isEditing())
        return true;
    if (!runHandler(m_events.beforePost))
        return false;
    // With a key generator an insert goes through writeNewRecord and its own transaction; any
    // other post first checks for an earlier write whose outcome was lost.
    if (m_state == State::Insert && m_newKey) {
        writeNewRecord();
    } else {
        // A write whose outcome was unknown is looked for before anything is sent again.
        if (!(m_writeUnknown && foundAfterLoss()))
            writeBackOnce();
        m_writeUnknown = false;
    }
    // Only a write that succeeded gets here: when writing throws, the state and the buffer stay
    // for another post.
    std::copy(m_buffer.begin(), m_buffer.end(), m_rows[m_current].begin());
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    setState(State::Browse);
    // The stored row is then replaced by what the database holds and calculated again.
    rereadRow(m_current);
    calculateRow(m_current);
    emitRow(m_current);
    runHandler(m_events.afterPost);
    return true;
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (!runHandler(m_events.beforeCancel))
        return;
    const bool inserting = m_state == State::Insert;
    // Forgetting the unknown outcomes means the next post of this record writes afresh rather than
    // asking about the abandoned one.
    m_writeUnknown = false;
    m_saveUnknown.reset();
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    setState(State::Browse);
    if (inserting) {
        dropCurrentRow();
    } else {
        emitRow(m_current);
    }
    runHandler(m_events.afterCancel);
}

// Takes the current row out of the buffer and moves to its neighbour.
void DataSet::dropCurrentRow()
{
    // Removing the last row moves to the one before: of 3 rows, deleting index 2 leaves current 1;
    // deleting the only row leaves current -1 with bof and eof set.
    m_rows.erase(m_current);
    if (m_current >= recordCount())
        m_current = recordCount() - 1;
    m_bof = m_current <= 0;
    m_eof = m_rows.empty();
    emitReset();
    emitCurrent();
}

bool DataSet::remove()
{
    checkActive();
    // Removing a record being inserted just cancels it; nothing is sent to the database.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_rows.empty())
        throw DbError(QStringLiteral("Boş veri kümesinde kayıt silinemez."));
    if (!canModify())
        throw DbError(QStringLiteral("Veri kümesi salt okunur; kayıt silinemez."));
    // An edit is cancelled first, so the stored row's key, not the buffered one, is deleted.
    if (m_state == State::Edit)
        cancel();
    if (!runHandler(m_events.beforeDelete))
        return false;
    if (m_keyFields.isEmpty())
        throw DbError(QStringLiteral("%1 tablosunun birincil anahtarı yok; kayıt silinemez.").arg(m_updateTable));
    QStringList where;
    QVariantList params;
    for (const QString &k : m_keyFields) {
        where.append(k + QStringLiteral(" = :K") + QString::number(params.size()));
        params.append(m_rows[m_current][fieldByName(k).index()]);
    }
    const QString condition = QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    try {
        m_connection.execute(QStringLiteral("DELETE FROM ") + m_updateTable + condition, params);
    } catch (const OutcomeUnknown &) {
        // The delete may have run before the link went: the table tells, by the key.
        int left = 0;
        try {
            // The same key condition counts what is left: 0 means the delete ran and this counts
            // as success; more means it did not and the user may delete again; a failing count
            // leaves the outcome unknown.
            left = m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + m_updateTable + condition, params)
                       .toInt();
        } catch (const DbError &) {
            throw OutcomeUnknown(QStringLiteral("Veritabanı sunucusuyla bağlantı silme sırasında koptu ve henüz "
                                                "kurulamadı; kaydın silinip silinmediği bilinmiyor. Bağlantı "
                                                "kurulunca listeyi yenileyip bakın."));
        }
        if (left > 0)
            throw DbError(QStringLiteral("Veritabanı sunucusuyla bağlantı silme sırasında koptu; kayıt "
                                         "silinmedi. Yeniden silebilirsiniz."));
    }
    dropCurrentRow();
    runHandler(m_events.afterDelete);
    runHandler(m_events.afterScroll);
    return true;
}

// While a generator is set, every insert's post draws a fresh key from it in writeNewRecord.
void DataSet::setNewKey(const QString &field, std::function<QVariant()> next)
{
    m_newKeyField = field;
    m_newKey = std::move(next);
}

// Writes the new record under the key handed out inside its own transaction. A save whose
// COMMIT lost the server is asked for first, never sent again blindly.
void DataSet::writeNewRecord()
{
    const QString unknown = QStringLiteral(
        "Veritabanı sunucusuyla bağlantı kayıt sırasında koptu ve henüz kurulamadı; kaydın yapılıp yapılmadığı "
        "bilinmiyor. Bağlantı kurulunca yeniden kaydedin: kayıt yapılmışsa ikinci kez yazılmaz.");
    // A save whose COMMIT was lost is asked about first by its mark. Stored: the post completes
    // with the buffer as it was written. When storedAfterLoss throws, the reset is not reached and
    // the next post asks again.
    if (m_saveUnknown) {
        const bool stored = m_connection.storedAfterLoss(*m_saveUnknown, unknown);
        m_saveUnknown.reset();
        if (stored)
            return;
    }
    std::optional<Transaction> save;
    // Inside the caller's transaction the write only joins it, and committing is left to the
    // caller.
    if (!m_connection.inTransaction())
        save.emplace(m_connection);
    const int key = fieldByName(m_newKeyField).index();
    // The key is drawn inside the transaction, so an attempt that was not stored draws a new one
    // next time.
    m_buffer[key] = m_newKey();
    m_changed[key] = true;
    writeBack();
    if (!save)
        return;
    try {
        save->commitOrAsk(QStringLiteral("Veritabanı sunucusuyla bağlantı kayıt sırasında koptu; kayıt "
                                         "kaydedilmedi. Yazdıklarınız duruyor: yeniden kaydedin."),
                          unknown);
    } catch (const OutcomeUnknown &e) {
        // The mark is kept so that the next post asks the server about this transaction instead of
        // writing again.
        m_saveUnknown = e.transaction();
        throw;
    }
}

// Writes the buffer back. When the connection was lost during the write, what the table
// holds now decides: the record as buffered means it was stored; anything else means it
// was not, and the record stays in edit to be saved again. When the database cannot be
// asked yet, the outcome stays unknown until the next post looks again.
void DataSet::writeBackOnce()
{
    try {
        writeBack();
        return;
    } catch (const OutcomeUnknown &) {
        // The flag is set before the check, so that when foundAfterLoss throws OutcomeUnknown the
        // next post looks again first.
        m_writeUnknown = true;
    }
    if (!foundAfterLoss())
        throw DbError(QStringLiteral("Veritabanı sunucusuyla bağlantı kayıt sırasında koptu; kayıt "
                                     "kaydedilmedi. Yazdıklarınız duruyor: yeniden kaydedin."));
}

// Whether the write whose outcome is unknown is stored; OutcomeUnknown while the database
// cannot be asked.
bool DataSet::foundAfterLoss()
{
    try {
        // Any failure of the check, the query failing included, leaves the outcome unknown.
        return storedAsBuffered();
    } catch (const DbError &) {
        throw OutcomeUnknown(QStringLiteral("Veritabanı sunucusuyla bağlantı kayıt sırasında koptu ve henüz "
                                            "kurulamadı; kaydın yapılıp yapılmadığı bilinmiyor. Bağlantı "
                                            "kurulunca yeniden kaydedin: kayıt yapılmışsa ikinci kez "
                                            "yazılmaz."));
    }
}

// Whether the table holds the record as the buffer has it: its key (the new one) and every
// value the write would set. Nulls compare as nulls.
bool DataSet::storedAsBuffered()
{
    QStringList where;
    QVariantList params;
    // A null needs IS NULL, since "= NULL" never matches.
    const auto match = [&](int i) {
        const QString name = m_fields[i]->fieldName();
        if (!isPlainIdentifier(name))
            throw DbError(QStringLiteral("'%1' alanı tabloya yazılamaz.").arg(name));
        if (m_buffer[i].isNull()) {
            where.append(name + QStringLiteral(" IS NULL"));
            return;
        }
        where.append(name + QStringLiteral(" = :P") + QString::number(params.size()));
        params.append(m_buffer[i]);
    };
    for (int i = 0; i < m_dataFieldCount; ++i) {
        const bool key = m_keyFields.contains(m_fields[i]->fieldName(), Qt::CaseInsensitive);
        // Key columns always count; an insert also compares every non-null value it sent, an edit
        // every changed column. Editing NAME on key ID 5 gives "ID = :P0 AND NAME = :P1".
        if (key || (m_state == State::Insert ? !m_buffer[i].isNull() : bool(m_changed[i])))
            match(i);
    }
    // With nothing to compare, or no table, the record counts as not stored.
    if (where.isEmpty() || m_updateTable.isEmpty())
        return false;
    return m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + m_updateTable + QStringLiteral(" WHERE ")
                                   + where.join(QStringLiteral(" AND ")),
                               params)
               .toInt()
           > 0;
}

void DataSet::writeBack()
{
    if (m_updateTable.isEmpty())
        throw DbError(QStringLiteral("Veri kümesi salt okunur; kayıt yazılamaz."));
    if (m_keyFields.isEmpty())
        throw DbError(QStringLiteral("%1 tablosunun birincil anahtarı yok; kayıt yazılamaz.").arg(m_updateTable));
    const auto column = [this](int i) {
        const QString name = m_fields[i]->fieldName();
        if (!isPlainIdentifier(name))
            throw DbError(QStringLiteral("'%1' alanı tabloya yazılamaz.").arg(name));
        return name;
    };
    QStringList columns;
    QVariantList params;
    if (m_state == State::Insert) {
        QStringList placeholders;
        // Only non-null values are listed, so the table's defaults fill the other columns; an
        // all-null buffer inserts DEFAULT VALUES. Calculated fields lie past m_dataFieldCount and
        // are never written.
        for (int i = 0; i < m_dataFieldCount; ++i) {
            if (m_buffer[i].isNull())
                continue;
            columns.append(column(i));
            // Placeholders :P0, :P1 ... follow the order of the bound values.
            placeholders.append(QStringLiteral(":P") + QString::number(params.size()));
            params.append(m_buffer[i]);
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO ") + m_updateTable + QStringLiteral(" DEFAULT VALUES")
                                : QStringLiteral("INSERT INTO ") + m_updateTable + QStringLiteral(" (")
                                      + columns.join(u',') + QStringLiteral(") VALUES (")
                                      + placeholders.join(u',') + u')';
        m_connection.execute(sql, params);
        return;
    }
    for (int i = 0; i < m_dataFieldCount; ++i) {
        if (!m_changed[i])
            continue;
        columns.append(column(i) + QStringLiteral(" = :P") + QString::number(params.size()));
        params.append(m_buffer[i]);
    }
    // An edit that changed no column sends no statement.
    if (columns.isEmpty())
        return;
    QStringList where;
    for (const QString &k : m_keyFields) {
        where.append(k + QStringLiteral(" = :P") + QString::number(params.size()));
        // The WHERE uses the stored row's key, so a changed key column still updates the row it
        // was read from.
        params.append(m_rows[m_current][fieldByName(k).index()]);
    }
    const int affected = m_connection.execute(QStringLiteral("UPDATE ") + m_updateTable + QStringLiteral(" SET ")
                                                  + columns.join(u',') + QStringLiteral(" WHERE ")
                                                  + where.join(QStringLiteral(" AND ")),
                                              params);
    // 0 rows means the record is gone or its key changed; any count other than 1 fails the post.
    if (affected != 1)
        throw DbError(QStringLiteral("Kayıt güncellenemedi: kayıt bulunamadı (başka bir kullanıcı silmiş "
                                     "ya da değiştirmiş olabilir)."));
}

void DataSet::rereadRow(int row)
{
    // The row as the database holds it now (types, widths and defaults applied).
    QStringList where;
    QVariantList params;
    for (const QString &k : m_keyFields) {
        const Field *f = findField(k);
        // Without every key value, for example a key the database assigned and the set never saw,
        // the row cannot be found and stays as buffered.
        if (!f || m_rows[row][f->index()].isNull())
            return;
        where.append(k + QStringLiteral(" = :K") + QString::number(params.size()));
        params.append(m_rows[row][f->index()]);
    }
    if (!m_connection.isConnected() || where.isEmpty())
        return;
    const ResultSet fresh = m_connection.run(QStringLiteral("SELECT * FROM ") + m_updateTable
                                                 + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                                             params);
    // Columns are matched to data fields by name; calculated fields keep their values until
    // calculateRow runs.
    if (fresh.rows.count() != 1)
        return;
    for (size_t c = 0; c < fresh.columns.size(); ++c) {
        if (const Field *f = findField(fresh.columns[c].name); f && !f->isCalculated())
            m_rows[row][f->index()] = fresh.rows[0][c];
    }
}

// ---- controls

void DataSet::disableControls()
{
    // Nested disables count; only the matching last enableControls sends one reset and current-row
    // signal.
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // An enable without a disable is ignored.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        emitReset();
        emitCurrent();
    }
}

void DataSet::emitReset()
{
    if (m_disableCount == 0)
        emit layoutReset();
}

void DataSet::emitRow(int row)
{
    if (m_disableCount == 0 && row >= 0)
        emit rowChanged(row);
}

void DataSet::emitCurrent()
{
    if (m_disableCount == 0)
        emit currentChanged(m_current);
}

}  // namespace platform::db
