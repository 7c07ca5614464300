#pragma once
// The seam between the data sets and the two database libraries. Statements arrive with
// numbered placeholders (?1, ?2 ... for SQLite; $1, $2 ... for PostgreSQL, see SqlText)
// and values by number; every result is fetched into memory.
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Rows.h"

#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::db {

struct ColumnInfo
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
};

struct ResultSet
{
    std::vector<ColumnInfo> columns;
    Rows rows;  // as wide as `columns`
    int rowsAffected = 0;
    bool hasRows = false;  // the statement produced a result set (possibly empty)
};

class Driver
{
public:
    virtual ~Driver() = default;
    virtual Provider provider() const = 0;
    // One statement; `sql` already carries this driver's numbered placeholders.
    virtual ResultSet run(const QString &sql, const QVariantList &values) = 0;
    virtual void runScript(const QString &script) = 0;
    virtual QStringList primaryKey(const QString &table) = 0;
    // True when the link to a server is gone: the connection's status or the error of the
    // last failed statement tells it. A file never is.
    virtual bool connectionLost() const { return false; }
    // Looked at before a statement is sent: true when the server has already ended the idle
    // connection (a restart, a shutdown, an idle timeout), so that a statement sent now would
    // reach nobody and may safely go to a new connection instead.
    virtual bool lostWhileIdle() { return false; }
    // True when the last statement was given up at its bound (the connection then is lost).
    virtual bool timedOut() const { return false; }
    // The mark of the transaction now open (its id is given to it now if it has none yet),
    // for asking its fate after a lost COMMIT; empty on a file.
    virtual TransactionMark transactionMark() { return {}; }

    // Set by the connection: the longest wait for the server's answer to the next statement,
    // and what runs while it waits (may be null). A file's driver ignores them.
    std::chrono::milliseconds answerWait{15000};
    const std::function<void()> *whileWaiting = nullptr;

    // Runs text with ":NAME" parameters, given their values in order of first appearance.
    ResultSet runNamed(const QString &sql, const QVariantList &values);
};

std::unique_ptr<Driver> openSqlite(const ConnectionParams &params);
// Opening waits at most params.connectWait, running `whileWaiting` (may be null) meanwhile.
std::unique_ptr<Driver> openPostgres(const ConnectionParams &params, const std::function<void()> *whileWaiting);

// A value bound as the type it was declared with (a date parameter holding ISO text is
// bound as a date); other values unchanged.
QVariant bindableValue(const QVariant &value, FieldType declared);
// Canonical text of dates for SQLite: "yyyy-MM-dd" for a date or a midnight date-time,
// "yyyy-MM-dd HH:mm:ss[.zzz]" otherwise, so that text order is time order and a date
// equals the same day's midnight, as in PostgreSQL.
QString isoDateText(const QDate &date);
QString isoDateTimeText(const QDateTime &value);
QString isoTimeText(const QTime &time);
// Reads those texts back (also with 'T' or a zone suffix); invalid when they do not parse.
QDateTime parseIsoDateTime(const QString &text);
// The two shapes the program writes ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss") read straight from
// their UTF-8 bytes, as parseIsoDateTime reads them: nothing for a text of another shape,
// an invalid date for one of this shape that names no day or time.
struct DateAndTime
{
    QDate date;
    QTime time;
};
std::optional<DateAndTime> parseWrittenDateTime(std::string_view utf8);
// A date (or date-time) column's value from such bytes; nothing for any other text.
std::optional<QVariant> writtenDateValue(std::string_view utf8, FieldType type);

// A result's text values read column by column, row after row. A text seen before in its
// column (the account's name on each of its movements, the kind of a movement, a day's date)
// shares the value made the first time instead of being converted and stored again. Each
// column remembers its first few distinct texts, a date column a few thousand (a date-time
// in local time costs the zone's rules each time it is made); a column whose texts are all
// different (a description) soon stops looking, and then compares with the last one only.
class RepeatedTexts
{
public:
    explicit RepeatedTexts(const std::vector<ColumnInfo> &columns)
    {
        m_columns.resize(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            const bool dates = columns[c].type == FieldType::Date || columns[c].type == FieldType::DateTime;
            m_columns[c].room = dates ? 4096 : 16;
        }
    }
    RepeatedTexts(const RepeatedTexts &) = delete;
    RepeatedTexts &operator=(const RepeatedTexts &) = delete;

    // The value of the text `utf8` in column `column`, as `convert` makes it; valid until
    // the next text of the column.
    template <typename Convert>
    const QVariant &value(int column, std::string_view utf8, Convert convert)
    {
        Column &col = m_columns[size_t(column)];
        if (col.last && utf8 == col.lastText)
            return *col.last;
        col.last = nullptr;
        col.lastText.assign(utf8);
        if (col.seen.size() < col.room) {
            const auto seen = col.seen.find(utf8);
            col.last = seen != col.seen.end() ? &seen->second
                                              : &col.seen.emplace(col.lastText, convert()).first->second;
        } else {
            col.own = convert();
            col.last = &col.own;
        }
        return *col.last;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Column
    {
        size_t room = 0;  // distinct texts remembered at most
        std::string lastText;
        const QVariant *last = nullptr;  // the value of lastText: one in `seen`, or `own`
        QVariant own;
        std::unordered_map<std::string, QVariant, Hash, std::equal_to<>> seen;
    };
    std::vector<Column> m_columns;
};
// PostgreSQL folds unquoted names to lower case; our schema's names are upper case, so an
// all-lower-case label is given back in upper case on both databases.
QString normalizedLabel(const QString &label);

}  // namespace platform::db
