// The login's answer takes as long for a user name that does not exist as for a wrong
// password of one that does, so its time does not tell which names exist.
// Target on the reference machine: the two benchmarks within 10 % of each other.
#include "app/Giris.h"
#include "app/Sifre.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

void BM_Login(benchmark::State &state, const char *user)
{
    QTemporaryDir dir;
    platform::db::ConnectionParams params;
    params.provider = platform::db::Provider::SQLite;
    params.filePath = dir.filePath(QStringLiteral("KORVADEN.MDB"));
    params.password = QStringLiteral("bench");
    params.create = true;
    platform::db::Connection connection;
    connection.open(params);
    QFile schema(QStringLiteral(KORVADEN_SOURCE_DIR "/db/sqlite.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        state.SkipWithError("db/sqlite.sql not found");
        return;
    }
    connection.executeScript(QString::fromUtf8(schema.readAll()));
    connection.execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI, SIFRE, YETKI) VALUES (1, 'yonetici', :S, '1')"),
                       {SifreOzeti(QStringLiteral("dogru-sifre"))});
    platform::db::Query query(connection);
    for (auto _ : state)
        benchmark::DoNotOptimize(KullaniciGirisi(query, QString::fromLatin1(user), QStringLiteral("yanlis-sifre")));
}
BENCHMARK_CAPTURE(BM_Login, wrong_password, "yonetici")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Login, unknown_name, "olmayan")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
