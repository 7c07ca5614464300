// Several tills on one database server: a save whose COMMIT lost the server is never taken
// for another till's save under the key it tried, three tills saving at once never collide
// on a key, and a server that stops answering makes a save give up at its bound while the
// window's timers go on.
#include "app/CariIslemKayit.h"
#include "app/IsBekleme.h"
#include "app/StokIslem.h"
#include "platform/db/Query.h"
#include "tests/app/ShellFixture.h"
#include "tests/platform/db/DroppingProxy.h"
#include "tests/platform/db/PrivateServer.h"
#include "tests/platform/db/TestDatabase.h"

#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <functional>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace platform::db;

namespace {

const QDate kGun(2026, 3, 14);

// The till's account and a customer, and one product.
void seed(Connection &db)
{
    db.execute(QStringLiteral("INSERT INTO KISI (KISI_NO,TIPI,ADI,SOYADI,UNVANI) VALUES "
                              "(1,'Kendisi','KENDİ FIRINIMIZ','100-KASA HESABI','Kuv Fırın'),"
                              "(2,'Alıcı, Müşteri, Bayi','Ali','Yılmaz','Tezgah Satışları')"));
    db.execute(QStringLiteral("INSERT INTO URUN (URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,TEZGAH_FIYATI,BAYI_FIYATI,"
                              "OZEL_FIYAT,KDV_ORANI,TURU) VALUES (1,'Ekmek','ADET',1.5,1.5,1.5,1.5,10,'Cikti')"));
}

TCariHesapBilgisi tezgahHesabi()
{
    TCariHesapBilgisi h;
    h.kisiNo = 2;
    h.unvani = QStringLiteral("Tezgah Satışları");
    h.adi = QStringLiteral("Ali");
    h.soyadi = QStringLiteral("Yılmaz");
    return h;
}

// A counter sale of `adet` loaves at 1,50, or a customer's payment of `tutar`.
TCariIslemGirdisi satis(int adet)
{
    TCariIslemGirdisi g;
    g.islemTipi = itUrunSatisi;
    g.tarih = kGun;
    g.hesap = tezgahHesabi();
    g.urunKodu = 1;
    g.miktarMetni = QString::number(adet);
    g.miktar = adet;
    g.birimFiyat = 1.5;
    g.tutar = 1.5 * adet;
    return g;
}

TCariIslemGirdisi odeme(double tutar)
{
    TCariIslemGirdisi g;
    g.islemTipi = itMusteriOdemesi;
    g.tarih = kGun;
    g.hesap = tezgahHesabi();
    g.tutar = tutar;
    return g;
}

// A stock line of `adet` loaves booked as a debit on the customer.
TStokGirdisi stokSatiri(int adet)
{
    TStokGirdisi g;
    g.stokTuru = stCikti;
    g.tarih = kGun;
    g.kisiNo = 2;
    g.urunKodu = 1;
    g.birimFiyat = 1.5;
    g.miktar = adet;
    g.tutar = 1.5 * adet;
    return g;
}

TStokCariHareketi stokBorcu(int adet)
{
    return {true, StokCariAciklamasi(adet, QStringLiteral("ADET"), QStringLiteral("Ekmek"), 1.5 * adet)};
}

class Tezgahlar : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_db.create()) {
            if (testdb::postgresRequired())
                FAIL() << m_db.skipReason().toStdString();
            GTEST_SKIP() << m_db.skipReason().toStdString();
        }
        seed(m_db.connection());
    }

    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_db.connection().scalar(sql, values).toInt();
    }

    testdb::TestDatabase m_db{Provider::PostgreSQL};
};

// Till A's COMMIT loses the server; till B then saves the same account, day and amount and,
// when A's save was not stored, takes the very key A tried. A's look must answer for A's
// save alone: a row under that key, account, day and amount may be B's.
TEST_F(Tezgahlar, ALostSaveIsNeverTakenForAnotherTillsSaveUnderTheSameKey)
{
    using Drop = testdb::DroppingProxy::Drop;
    // One kind of save: writes it on a till, returns the key it took (the one to compare),
    // and on an unknown outcome the key it tried and its transaction's mark.
    struct Attempt
    {
        int key = 0;
        std::optional<TransactionMark> unknown;
    };
    const struct Kind
    {
        const char *name;
        std::function<Attempt(Query &)> save;
        std::function<bool(Query &, const TransactionMark &)> stored;
        QString rows;  // the rows of one such save on the account, day and amount
    } kinds[] = {
        {"a sale on the movement screen",
         [](Query &q) {
             try {
                 return Attempt{CariIslemKaydet(q, satis(4)).islemNo, std::nullopt};
             } catch (const TBelirsizKayit &e) {
                 return Attempt{e.sonuc.islemNo, e.sonuc.islem};
             }
         },
         [](Query &q, const TransactionMark &mark) {
             TCariKayitSonucu kayit;
             kayit.islem = mark;
             return CariIslemKayitli(q, kayit);
         },
         QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE KISI_NO = 2 AND TARIH = :T AND TUTAR = 6")},
        {"a stock line with its account movement",
         [](Query &q) {
             try {
                 return Attempt{StokHareketiKaydet(q, stokSatiri(4), stokBorcu(4)), std::nullopt};
             } catch (const TBelirsizStokKaydi &e) {
                 return Attempt{e.islemNo, e.transaction()};
             }
         },
         [](Query &q, const TransactionMark &mark) { return StokHareketiKayitli(q, mark); },
         QStringLiteral("SELECT COUNT(*) FROM URUN_HAREKET WHERE KISI_NO = 2 AND TARIH = :T AND TUTARI = 6")},
    };
    // Lost on the way, A's transaction stays open on the server, holding the key lock, until
    // the server ends it as idle (half of A's save bound): B's save waits for that, not more.
    const struct Case
    {
        const char *name;
        Drop drop;
        TKayitSonu sonu;
    } cases[] = {
        {"lost before the server got the COMMIT", Drop::BeforeServer, TKayitSonu::Kaydedilmedi},
        {"lost after the server committed", Drop::AfterAnswer, TKayitSonu::Kaydedildi},
        {"lost on the way, the server still waiting for the COMMIT", Drop::Silently, TKayitSonu::Kaydedilmedi},
    };
    for (const Kind &k : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            m_db.connection().execute(QStringLiteral("DELETE FROM KISI_HAREKET"));
            m_db.connection().execute(QStringLiteral("DELETE FROM URUN_HAREKET"));
            testdb::DroppingProxy proxy(m_db.params().port);
            ConnectionParams paramsA = proxy.through(m_db.params());
            paramsA.saveWait = std::chrono::seconds(4);
            Connection tillA;
            tillA.open(paramsA);
            Query sqlTempA(tillA);
            Connection tillB;
            tillB.open(m_db.params());
            Query sqlTempB(tillB);

            // A's COMMIT is lost and the server stays out of A's reach for now.
            proxy.arm("COMMIT", c.drop);
            proxy.setRefusing(true);
            const Attempt a = k.save(sqlTempA);
            ASSERT_TRUE(proxy.fired());
            ASSERT_TRUE(a.unknown.has_value()) << "the outcome was known without asking";
            proxy.setRefusing(false);

            const auto lookA = [&] { return BelirsizKaydaBak([&] { return k.stored(sqlTempA, *a.unknown); }); };
            Attempt b;
            try {
                b = k.save(sqlTempB);
            } catch (const DbError &e) {
                FAIL() << "till B: " << e.what();
            }
            ASSERT_FALSE(b.unknown.has_value());

            EXPECT_EQ(lookA(), c.sonu);
            const bool aStored = c.sonu == TKayitSonu::Kaydedildi;
            // Not stored, A's key was free again and B took it: the look-alike row is B's.
            EXPECT_EQ(b.key == a.key, !aStored);
            EXPECT_EQ(count(k.rows, {kGun}), aStored ? 2 : 1);
            // Either save is whole: every stock line's account movement is there.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM URUN_HAREKET WHERE KH_ISLEM_NO NOT IN "
                                           "(SELECT ISLEM_NO FROM KISI_HAREKET)")),
                      0);
            // The look is the same when asked again.
            EXPECT_EQ(lookA(), c.sonu);
        }
    }
}

// A COMMIT that the server holds past the save's bound (it sleeps in a check deferred to
// the COMMIT): the till gives up and drops the link, the sale's outcome is unknown; asked
// afterwards, the server's process that still holds it is ended, and the answer is "not
// stored", true to what the table holds. The sale saved again takes the key it tried.
TEST_F(Tezgahlar, ACommitHeldPastItsBoundIsUnknownUntilTheServerIsAsked)
{
    Connection &db = m_db.connection();
    db.executeScript(QStringLiteral(
        "CREATE TABLE commit_wait (seconds int);"
        "CREATE FUNCTION wait_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_sleep(COALESCE((SELECT MAX(seconds) FROM commit_wait), 0)); RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER wait_at_commit AFTER INSERT ON KISI_HAREKET "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION wait_at_commit();"));
    db.execute(QStringLiteral("INSERT INTO commit_wait VALUES (120)"));
    ConnectionParams params = m_db.params();
    params.saveWait = std::chrono::seconds(2);
    Connection till;
    till.open(params);
    Query sqlTemp(till);

    TCariKayitSonucu kayit;
    try {
        CariIslemKaydet(sqlTemp, satis(4));
        FAIL() << "a COMMIT held on the server was taken as done";
    } catch (const TBelirsizKayit &e) {
        kayit = e.sonuc;
    }
    EXPECT_FALSE(kayit.islem.isEmpty());
    db.execute(QStringLiteral("DELETE FROM commit_wait"));

    EXPECT_EQ(BelirsizKaydaBak([&] { return CariIslemKayitli(sqlTemp, kayit); }), TKayitSonu::Kaydedilmedi);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET")), 0);
    const TCariKayitSonucu again = CariIslemKaydet(sqlTemp, satis(4));
    EXPECT_EQ(again.islemNo, kayit.islemNo);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE KISI_NO = 2 AND TUTAR = 6")), 1);
}

// Three tills saving sales, payments and stock lines as fast as they can: every save is
// stored once and whole, and none fails on a key another till took at the same moment.
TEST_F(Tezgahlar, ThreeTillsSavingAtOnceNeverCollide)
{
    constexpr int kTills = 3;
    constexpr int kRounds = 300;  // each round: a sale, a payment and a stock line
    std::mutex failuresMutex;
    QStringList failures;
    std::vector<std::thread> tills;
    for (int till = 0; till < kTills; ++till) {
        tills.emplace_back([&, till] {
            try {
                Connection conn;
                conn.open(m_db.params());
                Query sqlTemp(conn);
                for (int round = 0; round < kRounds; ++round) {
                    // Amounts tell each save apart: till t, round r.
                    const int adet = 1000 * (till + 1) + round;
                    CariIslemKaydet(sqlTemp, satis(adet));
                    CariIslemKaydet(sqlTemp, odeme(adet));
                    StokHareketiKaydet(sqlTemp, stokSatiri(adet), stokBorcu(adet));
                }
            } catch (const std::exception &e) {
                std::lock_guard lock(failuresMutex);
                failures << QString::fromUtf8(e.what());
            }
        });
    }
    for (std::thread &t : tills)
        t.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // Per save: a sale is a movement and a product line, a payment a movement and its till
    // row, a stock line a product line and its movement.
    const int saves = kTills * kRounds;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET")), 4 * saves);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM URUN_HAREKET")), 2 * saves);
    for (int till = 0; till < kTills; ++till) {
        for (int round = 0; round < kRounds; round += 7) {
            SCOPED_TRACE(QStringLiteral("till %1, round %2").arg(till).arg(round).toStdString());
            const int adet = 1000 * (till + 1) + round;
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE KISI_NO = 2 AND MIKTAR = :A "
                                           "AND TURU = 'Borç'"),
                            {adet}),
                      2);  // the sale and the stock line's debit
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE TUTAR = :T AND TURU = 'Alacak'"),
                            {double(adet)}),
                      1);  // the payment
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE KISI_NO = 1 AND TUTAR = :T"),
                            {double(adet)}),
                      1);  // its till row
        }
    }
    // Every product line belongs to a movement of the same quantity.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM URUN_HAREKET U JOIN KISI_HAREKET K "
                                   "ON K.ISLEM_NO = U.KH_ISLEM_NO AND K.MIKTAR = U.MIKTARI")),
              2 * saves);
}

// Sends `signal` to every process of the server.
void signalServer(const testdb::PrivateServer &server, int signal)
{
    for (pid_t pid : server.processes())
        ::kill(pid, signal);
}

// A server that stops answering (every process of it stopped): opening, a save and a
// report's list each give up at their own bound, the GUI thread's timer ticking meanwhile;
// once the server goes on, the next save is stored.
TEST(SunucuDurdu, EveryWaitGivesUpAtItsBoundWhileTheWindowsTimerTicks)
{
    shellApp();
    testdb::PrivateServer server;
    if (!server.create()) {
        if (testdb::postgresRequired())
            FAIL() << server.error().toStdString();
        GTEST_SKIP() << server.error().toStdString();
    }
    {
        Connection admin;
        admin.open(server.params(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE korvaden"));
    }
    ConnectionParams params = server.params(QStringLiteral("korvaden"));
    params.connectWait = std::chrono::seconds(2);
    params.saveWait = std::chrono::seconds(2);
    params.readWait = std::chrono::seconds(4);
    Connection conn;
    conn.setWhileWaiting(SunucuBeklenirken);
    conn.open(params);
    conn.executeScript(testdb::readText(testdb::sourceFile(QStringLiteral("db/postgresql.sql"))));
    seed(conn);
    Query sqlTemp(conn);

    int ticks = 0;
    QTimer clock;
    clock.setInterval(50);
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start();

    const struct Case
    {
        const char *name;
        std::function<void()> wait;
        std::chrono::milliseconds bound;
    } cases[] = {
        {"a save", [&] { CariIslemKaydet(sqlTemp, odeme(25)); }, params.saveWait},
        {"a report's list", [&] { ToplamCariBakiyeHesapla(sqlTemp, 2, std::nullopt); }, params.readWait},
        {"opening the connection", [&] { conn.open(params); }, params.connectWait},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signalServer(server, SIGSTOP);
        ticks = 0;
        QElapsedTimer waited;
        waited.start();
        try {
            c.wait();
            ADD_FAILURE() << "answered by a stopped server";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("yanıt vermedi"))) << e.what();
        }
        const qint64 elapsed = waited.elapsed();
        signalServer(server, SIGCONT);
        // It waited for its bound (not for another's), and the timer ticked all along.
        EXPECT_GE(elapsed, c.bound.count());
        EXPECT_GT(ticks, 0);
        EXPECT_GE(ticks, int(c.bound.count() / clock.interval() / 4));
        // The server answers again: the next statement reconnects.
        if (!conn.isConnected())
            conn.open(params);
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }

    // Nothing of the save that gave up was stored; the next one is, once.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET")).toInt(), 0);
    CariIslemKaydet(sqlTemp, odeme(25));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE TUTAR = 25")).toInt(), 2);
}

}  // namespace
