#pragma once
// A data set: the rows of one statement fetched into memory (a client-side cursor) with
// a current record, fields, editing and the events screens and reports hang on it.
// Query (SQL with parameters) and Table (one table, editable) derive from it. A data set
// keeps a reference to its Connection, which must outlive it. Rows are numbered from 1
// in recNo(), from 0 in valueAt() and the signals. One thread at a time: while a report
// thread walks a data set, no control may be attached to it (or its controls are disabled).
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Rows.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::db {

class Connection;
struct ResultSet;

// Event handlers, named as the data set's events. A Before... handler may call
// abortOperation() to cancel the operation silently; the operation then returns false.
struct DataSetEvents
{
    using Handler = std::function<void(class DataSet &)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeScroll, afterScroll;
    Handler beforeInsert, afterInsert, onNewRecord;
    Handler beforeEdit, afterEdit;
    Handler beforePost, afterPost;
    Handler beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete;
    Handler beforeRefresh, afterRefresh;
    Handler onCalcFields;  // once per record as rows are fetched or written
};

class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert, CalcFields };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    explicit DataSet(Connection &connection, QObject *parent = nullptr);
    ~DataSet() override;
    Q_DISABLE_COPY_MOVE(DataSet)

    Connection &connection() const { return m_connection; }
    DataSetEvents &events() { return m_events; }

    // Opening runs the statement and fetches every row; throws DbError (the data set then
    // stays closed). open() on an open data set does nothing; close() discards an edit.
    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Runs the statement again and keeps the current record where it can (same key for a
    // table, same record number otherwise). A pending edit is posted first.
    void refresh();
    State state() const { return m_state; }

    // Navigation, with the usual Bof/Eof rules: first() sets bof, last() sets eof, next()
    // on the last record sets eof and stays, prior() on the first sets bof and stays.
    // A pending edit is posted first (as a grid would).
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);  // returns the distance moved
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const;            // 1-based; 0 when empty or closed
    void setRecNo(int recNo);     // clamps into range
    int recordCount() const { return m_rows.count(); }
    // Moves to the first record whose fields (names separated by ';') equal the values
    // (one value, or a QVariantList with one per field). Returns false and stays when none.
    bool locate(const QString &fieldNames, const QVariant &values, LocateOptions options = {});

    // Fields: the statement's columns in order, then the calculated fields.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field *field(int index) const;                    // null out of range
    Field *findField(const QString &name) const;      // case-insensitive; null when absent
    Field &fieldByName(const QString &name) const;    // throws DbError when absent
    QStringList fieldNames() const;
    // Declares a calculated field, filled by onCalcFields; kept across reopening.
    Field &addCalculatedField(const QString &name, FieldType type, int size = 0);

    // Any row's values, for grids (row 0-based; the edit buffer for the current row).
    QVariant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;

    // Editing. insert() adds a record before the current one, append() at the end.
    // post() writes it back (Table) and returns false when a handler aborted it; the record
    // then stays in edit. A DbError from the database also leaves the record in edit. A
    // write that lost the server connection is looked for, never sent again blindly: found,
    // the post succeeds; not found, DbError says so; when the server cannot be asked yet,
    // OutcomeUnknown, and the next post looks for it first. A new record whose key is handed
    // out at the save (setNewKey) is asked for by its transaction instead.
    bool insert();
    bool append();
    bool edit();
    bool post();
    void cancel();
    // remove() deletes the current record. A delete that lost the server connection is
    // looked for by its key: gone, the delete stands; still there, DbError says it was not
    // deleted; when the server cannot be asked yet, OutcomeUnknown.
    bool remove();
    bool canModify() const;

    // A new record's key is handed out when it is saved: post() runs `next` inside the save's
    // transaction (one it begins when none is open), just before the record is written, and
    // the record takes that value in `field`. What the field held while the record was typed
    // was a proposal that another workstation may have taken meanwhile. When that COMMIT loses
    // the server connection, the server's record of the transaction says whether the record
    // is stored (Connection::transactionOutcome).
    void setNewKey(const QString &field, std::function<QVariant()> next);
    bool isModified() const { return m_modified; }

    // While disabled (counted), no signals reach attached controls; enabling them again
    // announces a full reset and the current record.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

signals:
    void activeChanged(bool active);
    void stateChanged(platform::db::DataSet::State state);
    void layoutReset();             // fields or rows replaced: open, close, refresh, insert, delete
    void rowChanged(int row);       // values of one row changed (edits, post, calculated fields)
    void currentChanged(int row);   // the current record moved; -1 when none

protected:
    // Runs the statement of the data set; derived classes build it.
    virtual ResultSet fetch() = 0;
    // Key of the record for write-back; derived classes that can write set these.
    void setUpdateTarget(const QString &table, const QStringList &keyFields);
    // The fields a derived class's refresh locates by (default: none, keep record number).
    virtual QStringList refreshKeyFields() const { return m_keyFields; }
    bool runHandler(const DataSetEvents::Handler &handler);

private:
    friend class Field;
    friend class PeekGuard;
    using Row = std::vector<QVariant>;

    void buildFields(const ResultSet &result);
    void loadRows(ResultSet &&result);
    void calculateRow(int row);
    bool beginInsert(bool atEnd);
    bool checkBrowseMode();
    void writeBack();
    void writeBackOnce();
    void writeNewRecord();
    bool foundAfterLoss();
    bool storedAsBuffered();
    void rereadRow(int row);
    void setState(State state);
    void scrollTo(int row);
    void checkActive() const;
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    QVariant currentValue(int fieldIndex) const;
    void setCurrentValue(Field &field, const QVariant &value);
    void emitReset();
    void dropCurrentRow();
    void emitRow(int row);
    void emitCurrent();

    Connection &m_connection;
    DataSetEvents m_events;
    std::vector<std::unique_ptr<Field>> m_fields;  // data fields, then calculated fields
    int m_dataFieldCount = 0;
    Rows m_rows;                       // as wide as m_fields while open
    Row m_buffer;                      // the current record while editing or inserting
    std::vector<bool> m_changed;       // fields set in the buffer
    int m_current = -1;                // 0-based current row
    int m_peekRow = -1;                // row read by fields while calculating or formatting
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_writeUnknown = false;       // the last write back of this edit may have been stored
    QString m_newKeyField;
    std::function<QVariant()> m_newKey;
    std::optional<TransactionMark> m_saveUnknown;  // a new record's save that may have been stored
    State m_state = State::Inactive;
    int m_disableCount = 0;
    QString m_updateTable;
    QStringList m_keyFields;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)

}  // namespace platform::db
