// SQLite through SQLCipher: the database file is encrypted with the database password.
#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/db/ErrorText_p.h"
#include "platform/db/FileLock.h"
#include "platform/db/SqlText_p.h"
#include "platform/sys/OutputFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

namespace platform::db {

namespace {

// size is the declared length of a text column, and 0 otherwise.
struct ColumnType
{
    FieldType type = FieldType::Unknown;
    int size = 0;
};

// The n of "VARCHAR(n)": the digits after the first "(" that has any; -1 without.
int declaredSize(const QString &declared)
{
    // "NUMERIC( 10, 2)" gives 10, and "X() CHAR(5)" skips the empty pair and gives 5.
    for (qsizetype open = declared.indexOf(u'('); open >= 0; open = declared.indexOf(u'(', open + 1)) {
        qsizetype i = open + 1;
        while (i < declared.size() && declared.at(i).isSpace())
            ++i;
        const qsizetype first = i;
        while (i < declared.size() && declared.at(i).isDigit())
            ++i;
        if (i > first)
            return QStringView(declared).sliced(first, i - first).toInt();
    }
    return -1;
}

// The declared type of a column, as our schema writes it (VARCHAR(n), INTEGER, SMALLINT,
// DOUBLE PRECISION, TIMESTAMP, DATE, TEXT, ...).
ColumnType typeFromDeclaration(const QString &declared)
{
    // Upper-casing makes the matching below case-insensitive.
    const QString d = declared.toUpper();
    ColumnType t;
    if (d.isEmpty())
        return t;
    const int size = declaredSize(d);
    // The order matters: BIGINT and SMALLINT are tested before the INT they contain, and TIMESTAMP
    // and DATETIME before the DATE and TIME they contain.
    if (d.contains(QStringLiteral("BIGINT")))
        t.type = FieldType::LargeInt;
    else if (d.contains(QStringLiteral("SMALLINT")))
        t.type = FieldType::SmallInt;
    else if (d.contains(QStringLiteral("INT")))
        t.type = FieldType::Integer;
    else if (d.contains(QStringLiteral("CHAR")) || d.contains(QStringLiteral("CLOB"))
             || d.contains(QStringLiteral("TEXT"))) {
        // VARCHAR(40) gives String of size 40 and TEXT(200) gives String of size 200. TEXT gives
        // Memo of size 0, and CHAR without a size gives String of size 0.
        t.type = size >= 0 || d.contains(QStringLiteral("CHAR")) ? FieldType::String : FieldType::Memo;
        t.size = std::max(size, 0);
    } else if (d.contains(QStringLiteral("TIMESTAMP")) || d.contains(QStringLiteral("DATETIME")))
        t.type = FieldType::DateTime;
    else if (d.contains(QStringLiteral("DATE")))
        t.type = FieldType::Date;
    else if (d.contains(QStringLiteral("TIME")))
        t.type = FieldType::Time;
    else if (d.contains(QStringLiteral("BOOL")))
        t.type = FieldType::Boolean;
    else if (d.contains(QStringLiteral("REAL")) || d.contains(QStringLiteral("FLOA"))
             || d.contains(QStringLiteral("DOUB")) || d.contains(QStringLiteral("NUMERIC"))
             || d.contains(QStringLiteral("DECIMAL")))
        t.type = FieldType::Float;
    else if (d.contains(QStringLiteral("BLOB")))
        t.type = FieldType::Blob;
    // A declaration matching none of these stays Unknown, and run then types that column from its
    // values.
    return t;
}

// A column without a declared type (an expression) takes the type of its values.
FieldType typeFromValues(const Rows &rows, size_t column)
{
    // The values come from readRaw, so integers arrive as LongLong and reals as Double.
    bool anyInteger = false, anyFloat = false, anyText = false, anyBlob = false, large = false;
    for (int r = 0; r < rows.count(); ++r) {
        const QVariant &v = rows[r][column];
        switch (v.typeId()) {
        case QMetaType::LongLong: {
            anyInteger = true;
            const qlonglong x = v.toLongLong();
            large = large || x > std::numeric_limits<int>::max() || x < std::numeric_limits<int>::min();
            break;
        }
        case QMetaType::Double:
            anyFloat = true;
            break;
        case QMetaType::QString:
            anyText = true;
            break;
        case QMetaType::QByteArray:
            anyBlob = true;
            break;
        default:
            break;
        }
    }
    // Precedence runs blob, text, real, integer: values 1 and 2.5 give Float, and 1 and 3000000000
    // give LargeInt.
    if (anyBlob)
        return FieldType::Blob;
    if (anyText)
        return FieldType::String;
    if (anyFloat)
        return FieldType::Float;
    if (anyInteger)
        return large ? FieldType::LargeInt : FieldType::Integer;
    // No rows or only nulls give String, so an empty result types each undeclared column as
    // String.
    return FieldType::String;
}

QVariant convertStored(const QVariant &raw, FieldType type)
{
    if (raw.isNull())
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        // A real stored in an integer column keeps its fraction as a double.
        return raw.typeId() == QMetaType::Double ? QVariant(raw.toDouble()) : QVariant(raw.toInt());
    case FieldType::LargeInt:
        return raw.toLongLong();
    case FieldType::Float:
        return raw.toDouble();
    case FieldType::Boolean:
        return raw.toLongLong() != 0;
    case FieldType::String:
    case FieldType::Memo:
        return raw.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(raw.toByteArray()))
                                                      : QVariant(raw.toString());
    case FieldType::Date:
    case FieldType::DateTime: {
        if (raw.typeId() != QMetaType::QString)
            return raw;
        const QDateTime parsed = parseIsoDateTime(raw.toString());
        if (!parsed.isValid())
            return raw;  // a text that is no date stays visible as it is
        // A Date column keeps only the date part. Text that does not parse is returned unchanged
        // by the line above.
        return type == FieldType::Date ? QVariant(parsed.date()) : QVariant(parsed);
    }
    case FieldType::Time: {
        // Any stored value in a Time column is read through its text form.
        const QTime t = QTime::fromString(raw.toString(), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : raw;
    }
    case FieldType::Blob:
        return raw.toByteArray();
    case FieldType::Unknown:
        return raw;
    }
    return raw;
}

// The last error of `db`, a connection to the file `path`.
DbError errorOf(sqlite3 *db, const QString &path)
{
    // The error carries the extended result code, the operating system's errno and the path.
    return fileError(sqlite3_extended_errcode(db), sqlite3_system_errno(db), QString::fromUtf8(sqlite3_errmsg(db)),
                     path);
}

class SqliteDriver final : public Driver
{
public:
    SqliteDriver(sqlite3 *db, QString path, std::unique_ptr<FileLock> lock)
        : m_db(db), m_path(std::move(path)), m_lock(std::move(lock))
    {
    }
    // sqlite3_close_v2 on a null handle does nothing. m_lock is destroyed only after this body has
    // run.
    ~SqliteDriver() override { sqlite3_close_v2(m_db); }

    Provider provider() const override { return Provider::SQLite; }

    ResultSet run(const QString &sql, const QVariantList &values) override
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // Only the first statement is compiled, and tail points at whatever text follows it.
        if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, &tail) != SQLITE_OK)
            throw error();
        // The guard finalizes the statement on every exit, throws included.
        Statement guard{stmt};
        // SQLite yields a null statement for text that holds only blanks or comments.
        if (!stmt)
            throw DbError(QStringLiteral("Boş SQL komutu."));
        // Declared after guard, the turn ends before the statement is finalized.
        WriterTurn turn(*this, startsWriting(stmt));
        // Only blanks and ';' may follow, so "SELECT 1;\n" runs while "SELECT 1; SELECT 2" throws.
        for (const char *p = tail; p && *p; ++p) {
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
                throw DbError(QStringLiteral("Bir komutta yalnızca bir SQL cümlesi çalıştırılabilir."));
        }
        const int expected = sqlite3_bind_parameter_count(stmt);
        // The count is the highest parameter index, so "?1 AND ?3" needs 3 values. Values beyond
        // it are ignored.
        if (expected > values.size())
            throw DbError(QStringLiteral("Komutun parametreleri eksik."));
        for (int i = 0; i < expected; ++i)
            bind(stmt, i + 1, values.at(i));

        ResultSet result;
        const int columns = sqlite3_column_count(stmt);
        // A statement with columns has rows even when none come back.
        result.hasRows = columns > 0;
        std::vector<int> undeclared;  // expressions: typed by their values once all are read
        for (int c = 0; c < columns; ++c) {
            const char *decl = sqlite3_column_decltype(stmt, c);
            const ColumnType t = typeFromDeclaration(decl ? QString::fromUtf8(decl) : QString());
            result.columns.push_back({normalizedLabel(QString::fromUtf8(sqlite3_column_name(stmt, c))), t.type, t.size});
            if (t.type == FieldType::Unknown)
                undeclared.push_back(c);
        }
        // Each row is built with one add per column followed by endRow.
        result.rows = Rows(size_t(columns));
        RepeatedTexts texts(result.columns);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                result.rows.add(readAs(stmt, c, result.columns[c].type, texts));
            result.rows.endRow();
        }
        // An error after some rows have been read throws and discards those rows.
        if (rc != SQLITE_DONE)
            throw error();
        // Undeclared columns were read raw, so they are typed and converted only once every value
        // is known.
        for (int c : undeclared) {
            const FieldType type = typeFromValues(result.rows, c);
            result.columns[c].type = type;
            for (int r = 0; r < result.rows.count(); ++r)
                result.rows[r][c] = convertStored(result.rows[r][c], type);
        }
        // A statement that returns columns always reports 0 rows affected.
        result.rowsAffected = columns > 0 ? 0 : sqlite3_changes(m_db);
        return result;
    }

    void runScript(const QString &script) override
    {
        // The script's statements are not inspected, so a turn is taken whenever no transaction is
        // open.
        WriterTurn turn(*this, sqlite3_get_autocommit(m_db) != 0);
        // sqlite3_exec runs the statements in order with no bound values and stops at the first
        // error.
        if (sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw error();
    }

    QStringList primaryKey(const QString &table) override
    {
        // A pragma takes no bound values; the name is a checked plain identifier.
        if (!isPlainIdentifier(table))
            throw DbError(QStringLiteral("Geçersiz tablo adı: %1").arg(table));
        const ResultSet info = run(QStringLiteral("PRAGMA table_info(\"") + table + QStringLiteral("\")"), {});
        std::vector<std::pair<int, QString>> keys;
        for (int r = 0; r < info.rows.count(); ++r) {
            // Columns: cid, name, type, notnull, dflt_value, pk (position in the key, 0 = none).
            const auto row = info.rows[r];
            // pk is the 1-based position in the key: rows B with pk 2 and A with pk 1 give [A, B].
            if (row.size() >= 6 && row[5].toInt() > 0)
                keys.emplace_back(row[5].toInt(), normalizedLabel(row[1].toString()));
        }
        // Pairs sort by position first.
        std::sort(keys.begin(), keys.end());
        QStringList out;
        for (const auto &k : keys)
            out.append(k.second);
        return out;
    }

private:
    // sqlite3_finalize on a null statement does nothing, so the guard also holds when prepare
    // returned none.
    struct Statement
    {
        sqlite3_stmt *stmt;
        ~Statement() { sqlite3_finalize(stmt); }
    };

    DbError error() const
    {
        return errorOf(m_db, m_path);
    }

    // Whether the statement begins writing: a transaction begun, or a change outside one.
    bool startsWriting(sqlite3_stmt *stmt) const
    {
        // autocommit is 0 while a transaction is open.
        if (sqlite3_get_autocommit(m_db) == 0)
            return false;  // inside a transaction, which has its turn already
        if (!sqlite3_stmt_readonly(stmt))
            return true;
        // Transaction statements count as reading ones.
        const QByteArray text = QByteArray(sqlite3_sql(stmt)).trimmed().left(9).toUpper();
        return text.startsWith("BEGIN") || text.startsWith("SAVEPOINT");
    }

    // A writer's turn on the file (see FileLock), taken before a statement that begins writing
    // and given back once no transaction is open any more, whether the statement ended the
    // transaction, failed or never started one.
    class WriterTurn
    {
    public:
        WriterTurn(SqliteDriver &driver, bool take) : m_driver(driver)
        {
            // The wait lasts at most fileBusyTimeoutMs. A constructor that throws runs no
            // destructor, so nothing is released for a turn never taken.
            if (take && !driver.m_lock->enterWriting(fileBusyTimeoutMs))
                throw DbError(fileBusyMessage());
        }
        ~WriterTurn()
        {
            if (sqlite3_get_autocommit(m_driver.m_db) != 0)
                m_driver.m_lock->leaveWriting();
        }
        WriterTurn(const WriterTurn &) = delete;
        WriterTurn &operator=(const WriterTurn &) = delete;

    private:
        SqliteDriver &m_driver;
    };

    static QVariant readRaw(sqlite3_stmt *stmt, int c)
    {
        // This follows the value's storage class, not the column's declared type.
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, c));
        case SQLITE_TEXT:
            return text(stmt, c);
        case SQLITE_BLOB: {
            const void *data = sqlite3_column_blob(stmt, c);
            return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(stmt, c)));
        }
        default:
            return {};
        }
    }

    // The value as `type`, straight from the statement for what our tables store (numbers in
    // number columns, text in text and date columns), as convertStored makes it otherwise.
    // A column of no declared type gives its value as stored.
    static QVariant readAs(sqlite3_stmt *stmt, int c, FieldType type, RepeatedTexts &texts)
    {
        const int stored = sqlite3_column_type(stmt, c);
        // SQL NULL gives an invalid QVariant whatever the column's type.
        if (stored == SQLITE_NULL)
            return {};
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            if (stored == SQLITE_INTEGER)
                return static_cast<int>(sqlite3_column_int64(stmt, c));
            break;
        case FieldType::LargeInt:
            if (stored == SQLITE_INTEGER)
                return static_cast<qlonglong>(sqlite3_column_int64(stmt, c));
            break;
        case FieldType::Float:
            // An integer stored in a Float column reads as a double, for example 3 as 3.0.
            if (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER)
                return sqlite3_column_double(stmt, c);
            break;
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Date:
        case FieldType::DateTime:
            if (stored == SQLITE_TEXT) {
                const auto bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                const std::string_view utf8(bytes, size_t(sqlite3_column_bytes(stmt, c)));
                // Text in these columns goes through texts, with textAs supplied as the way to
                // build the value.
                return texts.value(c, utf8, [&] { return textAs(utf8, type); });
            }
            break;
        case FieldType::Unknown:
            return readRaw(stmt, c);
        default:
            break;
        }
        // Anything not handled above, such as a real in an integer column or a blob in a text
        // column, is read raw and then converted.
        return convertStored(readRaw(stmt, c), type);
    }

    // Stored text as a text or date column's value.
    static QVariant textAs(std::string_view utf8, FieldType type)
    {
        if (type == FieldType::Date || type == FieldType::DateTime) {
            // When writtenDateValue gives nothing, convertStored parses ISO text or leaves it as
            // text.
            if (std::optional<QVariant> date = writtenDateValue(utf8, type))
                return *date;
        }
        return convertStored(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), type);
    }

    static QString text(sqlite3_stmt *stmt, int c)
    {
        const auto bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, c));
    }

    void bind(sqlite3_stmt *stmt, int index, const QVariant &value)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                // Every signed or short width is bound as a 64-bit integer.
                rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
                break;
            case QMetaType::ULongLong:
            case QMetaType::ULong:
            case QMetaType::Double:
            case QMetaType::Float:
                // Unsigned 64-bit values are bound as doubles, as are reals.
                rc = sqlite3_bind_double(stmt, index, value.toDouble());
                break;
            case QMetaType::QDate:
                // Dates and times are bound as ISO text, the form in which date columns are read
                // back.
                rc = bindText(stmt, index, isoDateText(value.toDate()));
                break;
            case QMetaType::QDateTime:
                rc = bindText(stmt, index, isoDateTimeText(value.toDateTime()));
                break;
            case QMetaType::QTime:
                rc = bindText(stmt, index, isoTimeText(value.toTime()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default:
                // Any other type, QString included, is bound as its string form.
                rc = bindText(stmt, index, value.toString());
                break;
            }
        }
        if (rc != SQLITE_OK)
            throw error();
    }

    static int bindText(sqlite3_stmt *stmt, int index, const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        return sqlite3_bind_text64(stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    sqlite3 *m_db;
    QString m_path;
    std::unique_ptr<FileLock> m_lock;  // released after the database is closed
};

// A new database file is readable by its owner only from the start (SQLite would create it
// with the umask's mode); the journals SQLite makes beside it take the same mode. An empty
// file is an empty database. An existing file is left as it is.
void createPrivateFile(const QString &path)
{
    // O_EXCL makes an existing file fail with EEXIST, leaving it untouched. The umask can only
    // take bits away from 0600.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST)
        throw DbError(QStringLiteral("Veritabanı dosyası oluşturulamadı (%1): %2")
                          .arg(path, platform::sys::OutputFiles::reason(errno)));
}

}  // namespace

std::unique_ptr<Driver> openSqlite(const ConnectionParams &params)
{
    const QString path = params.filePath;
    // Without a key SQLCipher reads and writes a plain file: the data would lie open. A key
    // of blanks is as good as none.
    if (params.password.trimmed().isEmpty())
        throw DbError(QStringLiteral("Veritabanı şifresi boş: şifresiz veritabanı dosyası açılmaz ve "
                                     "oluşturulmaz (%1).")
                          .arg(path));
    // Without create, a missing file is refused here before SQLite could create it.
    if (!params.create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("Veritabanı dosyası bulunamadı: %1").arg(path));
    if (params.create)
        createPrivateFile(path);
    auto lock = std::make_unique<FileLock>();
    // An exclusive lock is taken without waiting, while a shared one waits up to
    // fileBusyTimeoutMs.
    if (params.exclusive)
        lock->takeExclusive(path);
    else
        lock->takeShared(path, fileBusyTimeoutMs);
    sqlite3 *db = nullptr;
    // NOMUTEX lets SQLite skip its own locking, so the connection must be used by one thread at a
    // time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (params.create)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // db can be null when SQLite could not allocate a handle. sqlite3_close_v2 accepts null.
        const DbError failure = db ? errorOf(db, path) : fileError(rc, 0, QString::fromUtf8(sqlite3_errstr(rc)), path);
        sqlite3_close_v2(db);
        throw failure;
    }
    // Because the driver exists before keying, any later throw closes the handle through its
    // destructor and then releases the lock.
    auto driver = std::make_unique<SqliteDriver>(db, path, std::move(lock));
    // The key is the password's UTF-8 bytes, as "PRAGMA key = '...'" gives them.
    const QByteArray key = params.password.toUtf8();
    // Setting the key does not check it. A wrong key shows only when the file is read.
    if (sqlite3_key(db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        throw errorOf(db, path);
    // While another connection holds the file, SQLite retries for up to fileBusyTimeoutMs before
    // reporting it busy.
    sqlite3_busy_timeout(db, fileBusyTimeoutMs);
    // Reading the schema proves the key: a wrong one reads as "file is not a database".
    driver->run(QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
    return driver;
}

}  // namespace platform::db
