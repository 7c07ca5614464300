// PostgreSQL through libpq. Values travel as text (bytea in binary); every parameter is
// bound, with a type for those whose type we know and "unknown" for text, so the server
// takes the column's type (a text bound to an integer column becomes an integer).
//
// Nothing waits on the server without a bound: the connection is opened and statements run
// through libpq's asynchronous calls, waiting on the socket in short slices up to a deadline
// and calling the connection's waiting handler between slices. At the deadline the link is
// shut down, so that the server ends what it was doing as for any lost client.
#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/db/ErrorText_p.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <type_traits>

#include <poll.h>
#include <sys/socket.h>

namespace platform::db {

namespace {

// Type OIDs of the built-in types (pg_type.h).
enum : Oid {
    OidBool = 16,
    OidBytea = 17,
    OidChar = 18,
    OidName = 19,
    OidInt8 = 20,
    OidInt2 = 21,
    OidInt4 = 23,
    OidText = 25,
    OidOid = 26,
    OidFloat4 = 700,
    OidFloat8 = 701,
    OidUnknown = 705,
    OidBpchar = 1042,
    OidVarchar = 1043,
    OidDate = 1082,
    OidTime = 1083,
    OidTimestamp = 1114,
    OidTimestamptz = 1184,
    OidNumeric = 1700,
};

ColumnInfo columnInfo(const PGresult *res, int c)
{
    ColumnInfo info;
    info.name = normalizedLabel(QString::fromUtf8(PQfname(res, c)));
    const int mod = PQfmod(res, c);
    switch (PQftype(res, c)) {
    case OidBool:
        info.type = FieldType::Boolean;
        break;
    case OidBytea:
        info.type = FieldType::Blob;
        break;
    case OidInt2:
        info.type = FieldType::SmallInt;
        break;
    case OidInt4:
    case OidOid:
        info.type = FieldType::Integer;
        break;
    case OidInt8:
        info.type = FieldType::LargeInt;
        break;
    case OidFloat4:
    case OidFloat8:
    case OidNumeric:
        info.type = FieldType::Float;
        break;
    case OidVarchar:
    case OidBpchar:
        info.type = FieldType::String;
        info.size = mod > 4 ? mod - 4 : 0;
        break;
    case OidText:
        // A text column of a table is a memo; computed text is a plain string.
        info.type = PQftable(res, c) != InvalidOid ? FieldType::Memo : FieldType::String;
        break;
    case OidDate:
        info.type = FieldType::Date;
        break;
    case OidTime:
        info.type = FieldType::Time;
        break;
    case OidTimestamp:
    case OidTimestamptz:
        info.type = FieldType::DateTime;
        break;
    default:
        info.type = FieldType::String;
        break;
    }
    return info;
}

QByteArray decodeBytea(const char *text)
{
    const QByteArray s(text);
    if (s.startsWith("\\x"))
        return QByteArray::fromHex(s.mid(2));
    size_t length = 0;
    unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
    if (!bytes)
        return {};
    QByteArray out(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(length));
    PQfreemem(bytes);
    return out;
}

// A text or date value from its text: the dates the server writes (ISO, as the connection
// asks) straight from the bytes.
QVariant textAs(std::string_view utf8, FieldType type)
{
    if (type == FieldType::Date || type == FieldType::DateTime) {
        if (std::optional<QVariant> date = writtenDateValue(utf8, type))
            return *date;
    }
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (type != FieldType::Date && type != FieldType::DateTime)
        return text;
    const QDateTime parsed = parseIsoDateTime(text);
    if (!parsed.isValid())
        return text;
    return type == FieldType::Date ? QVariant(parsed.date()) : QVariant(parsed);
}

// A number as the server writes it ("-12", "2.5", "1e+20"), read at once; other texts (NaN,
// Infinity) as QByteArray reads them.
template <typename Number>
Number number(QByteArrayView bytes)
{
    const char *end = bytes.data() + bytes.size();
    const char *digits = bytes.data() + (bytes.startsWith('-') ? 1 : 0);
    Number value{};
    if (digits < end && *digits >= '0' && *digits <= '9') {
        const auto [stop, error] = std::from_chars(bytes.data(), end, value);
        if (error == std::errc() && stop == end)
            return value;
    }
    if constexpr (std::is_same_v<Number, double>)
        return bytes.toDouble();
    else if constexpr (std::is_same_v<Number, qlonglong>)
        return bytes.toLongLong();
    else
        return bytes.toInt();
}

// The value read from its text as the column's type, added to the row being read; numbers
// without a string between. An empty value is asked whether it is a null.
void readValue(const PGresult *res, int r, int c, FieldType type, RepeatedTexts &texts, Rows &rows)
{
    const int length = PQgetlength(res, r, c);
    if (length == 0 && PQgetisnull(res, r, c)) {
        rows.add();
        return;
    }
    const char *raw = PQgetvalue(res, r, c);
    const QByteArrayView bytes(raw, length);
    switch (type) {
    case FieldType::Boolean:
        rows.add(bytes == "t");
        return;
    case FieldType::SmallInt:
    case FieldType::Integer:
        rows.add(number<int>(bytes));
        return;
    case FieldType::LargeInt:
        rows.add(number<qlonglong>(bytes));
        return;
    case FieldType::Float:
        rows.add(number<double>(bytes));
        return;
    case FieldType::Time: {
        const QString text = QString::fromUtf8(raw, length);
        const QTime t = QTime::fromString(text.left(12), Qt::ISODateWithMs);
        rows.add(t.isValid() ? QVariant(t) : QVariant(text));
        return;
    }
    case FieldType::Blob:
        rows.add(decodeBytea(raw));
        return;
    default: {
        const std::string_view utf8(raw, size_t(length));
        rows.add(texts.value(c, utf8, [&] { return textAs(utf8, type); }));
        return;
    }
    }
}

struct Param
{
    Oid type = 0;
    QByteArray data;
    bool null = false;
    bool binary = false;
};

Param encode(const QVariant &value)
{
    Param p;
    if (value.isNull()) {
        p.null = true;
        return p;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        p.type = OidBool;
        p.data = value.toBool() ? "t" : "f";
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        p.type = OidInt4;
        p.data = QByteArray::number(value.toInt());
        break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        p.type = OidInt8;
        p.data = QByteArray::number(value.toLongLong());
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        p.type = OidFloat8;
        p.data = QByteArray::number(value.toDouble(), 'g', 17);
        break;
    case QMetaType::QDate:
        p.type = OidDate;
        p.data = isoDateText(value.toDate()).toUtf8();
        break;
    case QMetaType::QDateTime:
        p.type = OidTimestamp;
        p.data = isoDateTimeText(value.toDateTime()).toUtf8();
        break;
    case QMetaType::QTime:
        p.type = OidTime;
        p.data = isoTimeText(value.toTime()).toUtf8();
        break;
    case QMetaType::QByteArray:
        p.type = OidBytea;
        p.data = value.toByteArray();
        p.binary = true;
        break;
    default:
        p.type = 0;  // unknown: the server infers it from the statement
        p.data = value.toString().toUtf8();
        break;
    }
    return p;
}

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` (or failed), running `whileWaiting` between slices
// of the wait; false when `deadline` passed first.
bool waitFor(int fd, short events, Clock::time_point deadline, const std::function<void()> *whileWaiting)
{
    const bool handler = whileWaiting && *whileWaiting;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // Slices short enough for the windows to repaint smoothly.
        const int slice = int(std::min<long long>(left, handler ? 20 : std::numeric_limits<int>::max()));
        pollfd ready{fd, events, 0};
        const int n = ::poll(&ready, 1, slice);
        if (n > 0 || (n < 0 && errno != EINTR))
            return true;  // ready, or a failure that libpq will read and report
        if (handler)
            (*whileWaiting)();
    }
}

QString secondsText(std::chrono::milliseconds wait)
{
    return QString::number(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(wait).count()));
}

class PgDriver final : public Driver
{
public:
    explicit PgDriver(PGconn *conn) : m_conn(conn) {}
    ~PgDriver() override { PQfinish(m_conn); }

    Provider provider() const override { return Provider::PostgreSQL; }

    ResultSet run(const QString &sql, const QVariantList &values) override
    {
        std::vector<Param> params;
        params.reserve(values.size());
        for (const QVariant &v : values)
            params.push_back(encode(v));
        std::vector<Oid> types;
        std::vector<const char *> data;
        std::vector<int> lengths, formats;
        for (const Param &p : params) {
            types.push_back(p.type);
            data.push_back(p.null ? nullptr : p.data.constData());
            lengths.push_back(static_cast<int>(p.data.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        const QByteArray text = sql.toUtf8();
        refuseWhenGivenUp();
        if (!PQsendQueryParams(m_conn, text.constData(), static_cast<int>(params.size()), types.data(),
                               data.data(), lengths.data(), formats.data(), 0))
            return collect(nullptr);
        Result res{awaitResult()};
        return collect(res.get());
    }

    void runScript(const QString &script) override
    {
        refuseWhenGivenUp();
        if (!PQsendQuery(m_conn, script.toUtf8().constData())) {
            collect(nullptr);
            return;
        }
        Result res{awaitResult()};
        collect(res.get());
    }

    TransactionMark transactionMark() override
    {
        const ResultSet mark = run(QStringLiteral("SELECT txid_current(), pg_postmaster_start_time()::text, "
                                                  "pg_current_wal_insert_lsn()::text"),
                                   {});
        return {mark.rows[0][0].toLongLong(), PQbackendPID(m_conn), mark.rows[0][1].toString(),
                mark.rows[0][2].toString()};
    }

    bool timedOut() const override { return m_timedOut; }

    QStringList primaryKey(const QString &table) override
    {
        const ResultSet keys = run(QStringLiteral(
                                       "SELECT a.attname FROM pg_index i "
                                       "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                                       "WHERE i.indrelid = to_regclass($1) AND i.indisprimary "
                                       "ORDER BY array_position(i.indkey::int2[], a.attnum)"),
                                   {table});
        QStringList out;
        for (int r = 0; r < keys.rows.count(); ++r)
            out.append(normalizedLabel(keys.rows[r][0].toString()));
        return out;
    }

    bool connectionLost() const override { return m_lost || PQstatus(m_conn) == CONNECTION_BAD; }

    bool lostWhileIdle() override
    {
        if (connectionLost())
            return true;
        // An idle connection receives nothing unasked: anything to read is the server's
        // farewell (a termination notice, or the end of the stream).
        pollfd fd{PQsocket(m_conn), POLLIN, 0};
        if (fd.fd < 0)
            return true;
        if (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR))) {
            m_lost = true;
            return true;
        }
        return false;
    }

private:
    struct Result
    {
        PGresult *res;
        ~Result() { PQclear(res); }
        PGresult *get() const { return res; }
    };

    // A connection given up at its bound takes no further statement.
    void refuseWhenGivenUp() const
    {
        if (m_timedOut)
            throw DbError(QStringLiteral("Veritabanı sunucusuyla bağlantı koptu (sunucu yanıt vermedi)."));
    }

    // Waits for the statement sent to finish, at most answerWait, and gives its result as
    // PQexec would: the first error, or else the last result (null when the link failed
    // before any). At the bound the link is shut down and DbError thrown.
    PGresult *awaitResult()
    {
        const Clock::time_point deadline = Clock::now() + answerWait;
        PGresult *kept = nullptr;
        for (;;) {
            while (PQisBusy(m_conn)) {
                if (!waitFor(PQsocket(m_conn), POLLIN, deadline, whileWaiting)) {
                    PQclear(kept);
                    giveUp();
                }
                if (!PQconsumeInput(m_conn))
                    break;  // the link failed: PQgetResult reports it
            }
            PGresult *next = PQgetResult(m_conn);
            if (!next)
                break;
            if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
                PQclear(next);
            } else {
                PQclear(kept);
                kept = next;
            }
            if (PQstatus(m_conn) == CONNECTION_BAD)
                break;
        }
        return kept;
    }

    [[noreturn]] void giveUp()
    {
        // The server sees the link end, as when a client goes away, and ends the statement.
        ::shutdown(PQsocket(m_conn), SHUT_RDWR);
        m_lost = true;
        m_timedOut = true;
        throw DbError(QStringLiteral("Veritabanı sunucusu %1 saniye içinde yanıt vermedi; bağlantı kesildi.")
                          .arg(secondsText(answerWait)));
    }

    ResultSet collect(PGresult *res)
    {
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
            QString message;
            if (res && PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY))
                message = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
            else
                message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
            if (linkEnded(res, state ? QByteArray(state) : QByteArray())) {
                m_lost = true;
                throw serverLostError(message);
            }
            throw serverError(QByteArray(state), message);
        }
        ResultSet result;
        if (status == PGRES_TUPLES_OK) {
            result.hasRows = true;
            const int columns = PQnfields(res);
            for (int c = 0; c < columns; ++c)
                result.columns.push_back(columnInfo(res, c));
            const int rows = PQntuples(res);
            result.rows = Rows(size_t(columns));
            result.rows.reserve(rows);
            RepeatedTexts texts(result.columns);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c)
                    readValue(res, r, c, result.columns[c].type, texts, result.rows);
                result.rows.endRow();
            }
        } else {
            const char *affected = PQcmdTuples(res);
            result.rowsAffected = affected && *affected ? QByteArray(affected).toInt() : 0;
        }
        return result;
    }

    // Whether a failed statement ended the connection. The status alone does not always
    // tell: a server that is shutting down answers with its termination error first, and
    // the status turns bad only when the stream's end is read.
    bool linkEnded(const PGresult *res, const QByteArray &state) const
    {
        if (!res || PQstatus(m_conn) == CONNECTION_BAD)
            return true;
        // Class 08: connection exceptions; 57P01-57P03: administrator, crash or start-up
        // shutdown of the server.
        if (state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03")
            return true;
        // Errors libpq makes itself carry no state; those that mean the stream is gone.
        if (state.isEmpty()) {
            const QByteArray text(PQerrorMessage(m_conn));
            return text.contains("server closed the connection") || text.contains("no connection to the server")
                   || text.contains("could not receive data") || text.contains("could not send data")
                   || text.contains("connection not open") || text.contains("SSL SYSCALL error");
        }
        return false;
    }

    PGconn *m_conn;
    bool m_lost = false;
    bool m_timedOut = false;
};

void ignoreNotice(void *, const char *) {}

// TCP keepalives of a server link, on both its ends: probes after 10 s of silence, every 5 s,
// and the link counted dead after 3 unanswered.
constexpr int keepaliveIdle = 10;
constexpr int keepaliveInterval = 5;
constexpr int keepaliveCount = 3;

// The SQLSTATE of a refusal that the server sent ("FATAL:  28P01: ..."; none when libpq
// itself failed) and the text without the server's source location.
std::pair<QByteArray, QString> connectFailure(const QString &verbose)
{
    static const QRegularExpression coded(QStringLiteral(":  ([0-9A-Z]{5}): "));
    QStringList lines = verbose.trimmed().split(u'\n');
    lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("LOCATION:")); });
    QString text = lines.join(u'\n');
    QByteArray state;
    if (const QRegularExpressionMatch match = coded.match(text); match.hasMatch()) {
        state = match.captured(1).toLatin1();
        text.remove(match.capturedStart(1), match.capturedLength(1) + 2);
    }
    return {state, text};
}

}  // namespace

std::unique_ptr<Driver> openPostgres(const ConnectionParams &params, const std::function<void()> *whileWaiting)
{
    QList<QByteArray> keys, values;
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) {
            keys.append(key);
            values.append(value.toUtf8());
        }
    };
    add("host", params.host);
    if (params.port > 0)
        add("port", QString::number(params.port));
    add("dbname", params.database);
    add("user", params.user);
    add("password", params.password);
    add("application_name", params.applicationName);
    add("client_encoding", QStringLiteral("UTF8"));
    // The server's side of a dead link ends too, so that a transaction whose workstation went
    // away does not hold its locks (a table's key lock among them) for hours: probes from
    // the server, and an end to a session idle inside a transaction (the program's never
    // are, for more than a moment) well before another workstation's save stops waiting.
    add("options", QStringLiteral("-c datestyle=ISO,YMD -c tcp_keepalives_idle=%1 -c tcp_keepalives_interval=%2 "
                                  "-c tcp_keepalives_count=%3 -c idle_in_transaction_session_timeout=%4")
                       .arg(keepaliveIdle)
                       .arg(keepaliveInterval)
                       .arg(keepaliveCount)
                       .arg(std::max<long long>(1000, params.saveWait.count() / 2)));
    // A dead link (a server that lost power, a cable pulled) is noticed within seconds, not
    // after the system's two hours: probes on an idle link, and a bound on data left
    // unacknowledged.
    add("keepalives", QStringLiteral("1"));
    add("keepalives_idle", QString::number(keepaliveIdle));
    add("keepalives_interval", QString::number(keepaliveInterval));
    add("keepalives_count", QString::number(keepaliveCount));
    add("tcp_user_timeout", QString::number(params.saveWait.count()));
    std::vector<const char *> k, v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectStartParams(k.data(), v.data(), 0);
    if (!conn)
        throw DbError(QStringLiteral("Veritabanı sunucusuna bağlanılamadı: bellek yetersiz."));
    // Verbose while connecting, so that a refusal carries the server's SQLSTATE.
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    // libpq's own connect_timeout does not apply to this way of connecting: the deadline is ours.
    const Clock::time_point deadline = Clock::now() + params.connectWait;
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        const int fd = PQsocket(conn);
        if (fd >= 0 && !waitFor(fd, polling == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline, whileWaiting)) {
            PQfinish(conn);
            const DbError unreachable = serverConnectError({}, false, QStringLiteral("timeout expired"), params);
            throw DbError(QStringLiteral("Veritabanı sunucusu %1 saniye içinde yanıt vermedi.\n")
                                  .arg(secondsText(params.connectWait))
                              + unreachable.message(),
                          unreachable.detail());
        }
        polling = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        auto [state, message] = connectFailure(QString::fromUtf8(PQerrorMessage(conn)));
        const bool passwordMissing = PQconnectionNeedsPassword(conn) != 0;
        PQfinish(conn);
        throw serverConnectError(state, passwordMissing, message, params);
    }
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    return std::make_unique<PgDriver>(conn);
}

}  // namespace platform::db
