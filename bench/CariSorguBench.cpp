// The account statement and the account balance at 100,000 and at 1,000,000 account
// movements (100 accounts, movements spread over two years), on databases built from the
// db/ scripts: SQLite always, PostgreSQL when KORVADEN_TEST_PGHOST (and PORT, USER,
// PASSWORD) name a server. The statement covers three months of one account; the balance
// sums all of one account's movements (it runs on every recompute of the movement screen);
// the day list is the movement screen's list of one day, every account's movements of it.
// Target: each at most 2 ms on both databases at 1,000,000 movements.
//
// Each database is measured twice: first as an older database with only the index on
// (account, date), then after the program's opening has built the account index on it, as
// a user sees it (behind the progress box, the windows running; OpenOlderDatabase reports
// the longest pause of the window's event loop meanwhile). The query plans of every run are
// printed after the figures.
//
//   bench_accounts [--movements=100000,1000000] [google benchmark flags]
//
// The databases are dropped when the run ends, however it ends: a guard process started
// first drops what the run leaves behind when it ends by a signal or a crash.
#include "app/Baglanti.h"
#include "app/CariHareketListesi.h"
#include "app/CariIslemKayit.h"
#include "app/CariRaporSorgulari.h"
#include "app/IsBekleme.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/platform/db/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace pdb = platform::db;

constexpr int kAccounts = 100;
constexpr int kAccount = 42;

// ---- the guard process

// Started before anything else; learns from a pipe which server databases and folders the
// run made ("+D name", "+F path") and which it removed itself ("-D name", "-F path"). When
// the pipe closes (the run ended, whatever ended it) it removes what is left.
class Guard
{
public:
    void start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        if (pid == 0) {
            close(fds[1]);
            // Ctrl-C reaches the whole process group: the guard outlives the run to clean up.
            std::signal(SIGINT, SIG_IGN);
            std::signal(SIGTERM, SIG_IGN);
            std::signal(SIGHUP, SIG_IGN);
            _exit(watch(fds[0]));
        }
        close(fds[0]);
        m_pipe = fds[1];
        m_pid = pid;
    }

    // The run ends normally, having removed what it made: the guard finds nothing left.
    void finish()
    {
        if (m_pipe < 0)
            return;
        close(m_pipe);
        m_pipe = -1;
        waitpid(m_pid, nullptr, 0);
    }

    void made(char kind, const QString &name) { send('+', kind, name); }
    void removed(char kind, const QString &name) { send('-', kind, name); }

private:
    void send(char sign, char kind, const QString &name)
    {
        if (m_pipe < 0 || name.isEmpty())
            return;
        const QByteArray line = QByteArray(1, sign) + kind + ' ' + name.toUtf8() + '\n';
        [[maybe_unused]] const ssize_t written = write(m_pipe, line.constData(), size_t(line.size()));
    }

    static int watch(int fd)
    {
        std::map<QByteArray, char> left;
        QByteArray buffer;
        char chunk[512];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                buffer.append(chunk, n);
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                const QByteArray line = buffer.left(end);
                buffer.remove(0, end + 1);
                if (line.size() < 4)
                    continue;
                if (line[0] == '+')
                    left[line.mid(3)] = line[1];
                else
                    left.erase(line.mid(3));
            }
        }
        for (const auto &[name, kind] : left) {
            const QString text = QString::fromUtf8(name);
            if (kind == 'F') {
                QDir(text).removeRecursively();
                continue;
            }
            try {
                pdb::Connection admin;
                admin.open(testdb::serverParams(QStringLiteral("postgres")));
                admin.executeScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(text));
                std::fprintf(
                    stderr, "bench_accounts: dropped the database %s the run left\n", name.constData());
            } catch (const pdb::DbError &e) {
                std::fprintf(stderr, "bench_accounts: could not drop the database %s: %s\n", name.constData(),
                    e.what());
            }
        }
        return 0;
    }

    int m_pipe = -1;
    pid_t m_pid = -1;
};

Guard guard;

// ---- the databases

struct Database {
    std::unique_ptr<testdb::TestDatabase> db;
    bool olderIndex = false; // the index of an older database only
    std::map<std::string, QString> plans; // "query (index)" -> plan text
};

// One database per (movements, provider), made on first use and dropped by dropAll().
std::map<std::pair<int, int>, Database> databases;

QString dateExpression(bool pg)
{
    return pg ? QStringLiteral("DATE '2023-01-01' + (i % 730)")
              : QStringLiteral("date('2023-01-01', '+' || (i % 730) || ' days')");
}

// Statistics the planner reads (and, on the server, the visibility map the index-only scans
// rely on; a running server's autovacuum keeps it).
void analyze(pdb::Connection &db)
{
    db.execute(db.provider() == pdb::Provider::PostgreSQL ? QStringLiteral("VACUUM ANALYZE")
                                                          : QStringLiteral("ANALYZE"));
}

// The movements, generated by the database itself (one statement each table).
void fill(pdb::Connection &db, int movements)
{
    const bool pg = db.provider() == pdb::Provider::PostgreSQL;
    pdb::Transaction transaction(db);
    db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                              "INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI)\n"
                              "SELECT i, 'Alıcı, Müşteri, Bayi', 'Ad', 'Soyad', 'Fırın ' || i FROM n")
                   .arg(kAccounts));
    db.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                       "INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, MIKTAR, UCRET, TUTAR, "
                       "ACIKLAMA)\n"
                       "SELECT i, %2, CASE WHEN i % 3 = 0 THEN 'Alacak' ELSE 'Borç' END, i % %3 + 1, "
                       "i % 20, 2.5, (i % 97) * 1.25, 'Hareket ' || i FROM n")
            .arg(movements)
            .arg(dateExpression(pg))
            .arg(kAccounts));
    transaction.commit();
}

// Drops the database (and its folder) and tells the guard.
void forget(std::unique_ptr<testdb::TestDatabase> &db)
{
    if (!db)
        return;
    const QString folder = db->folder();
    const QString server
        = db->params().provider == pdb::Provider::PostgreSQL ? db->params().database : QString();
    db.reset();
    guard.removed('F', folder);
    guard.removed('D', server);
}

// The database of (movements, provider: 0 SQLite, 1 PostgreSQL), or null with the reason.
Database *database(int movements, int provider, std::string &reason)
{
    Database &d = databases[{ movements, provider }];
    if (d.db)
        return &d;
    auto db = std::make_unique<testdb::TestDatabase>(
        provider == 0 ? pdb::Provider::SQLite : pdb::Provider::PostgreSQL);
    try {
        if (!db->create()) {
            reason = "no database: " + db->skipReason().toStdString();
            return nullptr;
        }
        guard.made('F', db->folder());
        if (provider == 1)
            guard.made('D', db->params().database);
        fill(db->connection(), movements);
        analyze(db->connection());
    } catch (const pdb::DbError &e) {
        reason = std::string("database not made: ") + e.what();
        forget(db);
        return nullptr;
    }
    d.db = std::move(db);
    return &d;
}

void dropAll()
{
    for (auto &entry : databases)
        forget(entry.second.db);
}

// Turns the database into an older one: the index on (account, date) only.
void makeOlder(Database &d)
{
    if (d.olderIndex)
        return;
    pdb::Connection &c = d.db->connection();
    c.execute(QStringLiteral("DROP INDEX IF EXISTS KISI_HAREKET_HESAP"));
    c.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS KISI_HAREKET_KISI_NO ON KISI_HAREKET (KISI_NO, TARIH)"));
    analyze(c);
    d.olderIndex = true;
}

// Opens the older database as the program does: the account index is built behind the
// progress box while a window timer keeps ticking. Returns the longest pause between ticks.
struct OpeningResult {
    double seconds = 0;
    double longestPauseMs = 0;
    int ticks = 0;
    bool boxShown = false;
};

OpeningResult openOlder(Database &d)
{
    OpeningResult r;
    QElapsedTimer clock, sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        r.longestPauseMs = std::max(r.longestPauseMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        ++r.ticks;
        for (QWidget *w : QApplication::topLevelWidgets())
            r.boxShown = r.boxShown || (w->objectName() == BeklemeKutusuAdi() && w->isVisible());
    });
    clock.start();
    sinceTick.start();
    ticker.start();
    HesapIndeksleriniKur(
        d.db->connection(), [](const QString &baslik, const QString &mesaj, const std::function<void()> &is) {
            BekleyerekYap(baslik, mesaj, is);
        });
    ticker.stop();
    r.seconds = double(clock.nsecsElapsed()) / 1e9;
    analyze(d.db->connection());
    d.olderIndex = false;
    return r;
}

// The plan of the query on `qry` as the database gives it, one line a step.
QString plan(pdb::Connection &c, pdb::Query &qry)
{
    const bool pg = c.provider() == pdb::Provider::PostgreSQL;
    pdb::Query explain(c);
    explain.setSql((pg ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS, TIMING OFF) ")
                       : QStringLiteral("EXPLAIN QUERY PLAN "))
        + qry.sql());
    for (int i = 0; i < explain.parameters().count(); ++i)
        explain.parameters()[i].setValue(qry.parameters()[i].value());
    explain.open();
    QStringList lines;
    for (explain.first(); !explain.eof(); explain.next())
        lines << QStringLiteral("    ") + explain.field(explain.fieldCount() - 1)->asString();
    return lines.join(u'\n');
}

// ---- the benchmarks

enum class Step { OlderIndex, AccountIndex };

void statementQuery(pdb::Query &qry)
{
    TCariRaporKosulu kosul;
    kosul.rapor = crCariHesapEkstresi;
    kosul.kisiNo = kAccount;
    kosul.basTar = QDate(2024, 3, 1);
    kosul.bitTar = QDate(2024, 5, 31);
    CariRaporSorgusu(qry, kosul);
}

void balanceQuery(pdb::Query &qry)
{
    qry.setSql(CariBakiyeSorgusu(false));
    qry.paramByName(QStringLiteral("KISI_NO")).setAsInteger(kAccount);
}

Database *prepare(benchmark::State &state, int movements, int provider, Step step)
{
    std::string reason;
    Database *d = database(movements, provider, reason);
    if (!d) {
        state.SkipWithError(reason.c_str());
        return nullptr;
    }
    if (step == Step::OlderIndex)
        makeOlder(*d);
    else if (d->olderIndex)
        openOlder(*d);
    return d;
}

void notePlan(Database &d, const char *query, Step step, pdb::Query &qry)
{
    const std::string key
        = std::string(query) + (step == Step::OlderIndex ? " (older index)" : " (account index)");
    if (!d.plans.count(key))
        d.plans[key] = plan(d.db->connection(), qry);
}

void AccountStatement(benchmark::State &state, int movements, int provider, Step step)
{
    Database *d = prepare(state, movements, provider, step);
    if (!d)
        return;
    pdb::Query qry(d->db->connection());
    statementQuery(qry);
    notePlan(*d, "statement", step, qry);
    int rows = 0;
    for (auto _ : state) {
        qry.close();
        statementQuery(qry);
        qry.open();
        rows = qry.recordCount();
    }
    state.counters["rows"] = rows;
}

void AccountBalance(benchmark::State &state, int movements, int provider, Step step)
{
    Database *d = prepare(state, movements, provider, step);
    if (!d)
        return;
    pdb::Query qry(d->db->connection());
    balanceQuery(qry);
    notePlan(*d, "balance", step, qry);
    double remainder = 0;
    for (auto _ : state)
        remainder = ToplamCariBakiyeHesapla(qry, kAccount, std::nullopt).kalan;
    state.counters["balance"] = remainder;
}

// The daily movements screen's list of one day (every account's movements of that date).
void DayList(benchmark::State &state, int movements, int provider, Step step)
{
    Database *d = prepare(state, movements, provider, step);
    if (!d)
        return;
    pdb::Query sqlTemp(d->db->connection());
    TCariHareketListesi list(d->db->connection(), sqlTemp);
    const QDate day(2024, 3, 5);
    list.Listele(day);
    notePlan(*d, "day list", step, list.QryCariHarListesi());
    for (auto _ : state)
        list.Listele(day);
    state.counters["rows"] = list.KayitSayisi();
}

void OpenOlderDatabase(benchmark::State &state, int movements, int provider)
{
    Database *d = prepare(state, movements, provider, Step::OlderIndex);
    if (!d)
        return;
    OpeningResult r;
    for (auto _ : state) {
        r = openOlder(*d);
        state.SetIterationTime(r.seconds);
    }
    state.counters["box_shown"] = r.boxShown ? 1 : 0;
    state.counters["gui_ticks"] = r.ticks;
    state.counters["longest_gui_pause_ms"] = r.longestPauseMs;
}

void registerAll(const std::vector<int> &sizes)
{
    // The queries run five times over; their median is the figure to quote on a busy machine.
    // Timed by the clock on the wall: a server's work is not the process's CPU time.
    const auto query = [](const std::string &name, auto function, int movements, int provider, Step step) {
        benchmark::RegisterBenchmark(name.c_str(), function, movements, provider, step)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (int movements : sizes) {
        for (int provider : { 0, 1 }) {
            const std::string at
                = "/movements:" + std::to_string(movements) + "/postgres:" + std::to_string(provider);
            query("AccountStatement" + at + "/older_index", AccountStatement, movements, provider,
                Step::OlderIndex);
            query("AccountBalance" + at + "/older_index", AccountBalance, movements, provider,
                Step::OlderIndex);
            query("DayList" + at + "/older_index", DayList, movements, provider, Step::OlderIndex);
            benchmark::RegisterBenchmark(
                ("OpenOlderDatabase" + at).c_str(), OpenOlderDatabase, movements, provider)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            query("AccountStatement" + at, AccountStatement, movements, provider, Step::AccountIndex);
            query("AccountBalance" + at, AccountBalance, movements, provider, Step::AccountIndex);
            query("DayList" + at, DayList, movements, provider, Step::AccountIndex);
        }
    }
}

void printPlans()
{
    std::printf("\nQuery plans (account %d; PostgreSQL with the actual row counts):\n", kAccount);
    for (const auto &[key, d] : databases) {
        for (const auto &[query, text] : d.plans)
            std::printf("\n%s, %d movements, %s:\n%s\n", key.second == 1 ? "PostgreSQL" : "SQLite", key.first,
                query.c_str(), text.toUtf8().constData());
    }
    std::fflush(stdout);
}

// "--movements=100000,1000000" taken out of the arguments; the sizes to run.
std::vector<int> movementSizes(int &argc, char **argv)
{
    std::vector<int> sizes { 100000, 1000000 };
    const std::string flag = "--movements=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        sizes.clear();
        for (const QString &n : QString::fromStdString(arg.substr(flag.size())).split(u','))
            if (n.toInt() > 0)
                sizes.push_back(n.toInt());
    }
    argc = kept;
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    guard.start();
    // As the program sets it (app/main.cpp): the zone read once, not at every date.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(argc, argv);
        const std::vector<int> sizes = movementSizes(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        registerAll(sizes);
        try {
            benchmark::RunSpecifiedBenchmarks();
            printPlans();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "bench_accounts: %s\n", e.what());
            status = 1;
        }
        benchmark::Shutdown();
        // The server connections close (and the databases go) while the libraries they use
        // are still there: never in the static destruction at exit.
        dropAll();
    }
    guard.finish();
    return status;
}
