// The printed documents as a customer reads them: invoices, delivery notes and invoiced
// delivery notes exported to PDF on both databases and read back with pdftotext. Many
// generated invoices are checked against their data (every line's split, each page's totals
// and words, the grand total against the amounts charged); the documents the commands print
// are checked for their series and numbers and for the whole delivery list.
#include "app/BelgeKomutlari.h"
#include "app/BelgeRaporlari.h"
#include "app/CariIslemBelgeleri.h"
#include "app/Profil.h"
#include "app/Rutinler.h"
#include "app/unBandReps.h"
#include "platform/db/Query.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/MetafilePlayer.h"
#include "platform/sys/Process.h"
#include "report/BRCtrls.h"
#include "report/BRDefinition.h"
#include "report_output/BRPDFFilt.h"
#include "tests/app/TanitimFixture.h"
#include "tests/report_output/PdfTools.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>

using namespace platform::db;

namespace
{

const QDate gun(2026, 3, 10);

// The text of each page of a PDF, laid out as printed.
QStringList pdfSayfalari(const QString &yol)
{
    const auto sonuc = platform::sys::runProcess(QStringLiteral("pdftotext"),
        { QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), yol,
            QStringLiteral("-") });
    EXPECT_EQ(sonuc.exitCode, 0) << sonuc.standardError.constData();
    QStringList sayfalar = QString::fromUtf8(sonuc.standardOutput).split(u'\f');
    if (!sayfalar.isEmpty() && sayfalar.last().trimmed().isEmpty())
        sayfalar.removeLast();
    return sayfalar;
}

// A word as pdftotext -bbox places it (points from the page's top left corner).
struct Kelime {
    double x0, y0, x1, y1;
    QString metin;
};

// The words of each page of a PDF with their boxes, as pdftotext -bbox reads them.
QList<QList<Kelime>> pdfKelimeleri(const QString &yol)
{
    const QList<QList<pdftest::Word>> okunan = pdftest::words(yol);
    EXPECT_FALSE(okunan.isEmpty()) << "pdftotext " << yol.toStdString();
    QList<QList<Kelime>> sayfalar;
    for (const QList<pdftest::Word> &kelimeler : okunan) {
        QList<Kelime> sayfa;
        for (const pdftest::Word &w : kelimeler)
            sayfa.append({ w.xMin, w.yMin, w.xMax, w.yMax, w.text });
        sayfalar.append(sayfa);
    }
    return sayfalar;
}

// No two words of a page overlap: every text stays within its box, none prints over another.
void ustUsteBasilmaz(const QList<QList<Kelime>> &sayfalar)
{
    for (qsizetype s = 0; s < sayfalar.size(); ++s) {
        const QList<Kelime> &k = sayfalar[s];
        for (qsizetype i = 0; i < k.size(); ++i)
            for (qsizetype j = i + 1; j < k.size(); ++j) {
                const double en = std::min(k[i].x1, k[j].x1) - std::max(k[i].x0, k[j].x0);
                const double boy = std::min(k[i].y1, k[j].y1) - std::max(k[i].y0, k[j].y0);
                EXPECT_FALSE(en > 0.5 && boy > 0.5) << "page " << s + 1 << ": \"" << k[i].metin.toStdString()
                                                    << "\" over \"" << k[j].metin.toStdString() << "\"";
            }
    }
}

// "1234,56" in kuruş.
qint64 kurus(const QString &metin)
{
    QString s = metin;
    s.remove(u',');
    return s.toLongLong();
}

// round2(kuruş / (1 + rate)) in exact integer arithmetic, halves away from zero.
qint64 kdvHaricKurus(qint64 kdvDahil, int oran)
{
    return (2 * kdvDahil * 100 + (100 + oran)) / (2 * (100 + oran));
}

} // namespace

class BelgePdfTest : public TanitimTest
{
protected:
    void SetUp() override
    {
        TanitimTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI, VERGI_DAIRESI, "
                                      "VERGI_NO, ADRESI) VALUES (2, 'Bayi', 'Ahmet', 'Kaya', 'Ahmet Market', "
                                      "'Merkez', '1234567890', 'Adres')"));
        m_reps = std::make_unique<TfrmBandReps>(m_ana->ConnKorvadenMdb());
        for (TBelgeRaporu r : TumBelgeRaporlari) {
            TBandRep &rapor = m_reps->Rapor(r);
            rapor.ShowProgress = false;
            rapor.OnPreview = [this, &rapor, r](TBRPrinter &) {
                rapor.WaitForRun();
                m_gosterilen << BelgeRaporAdi(r);
                m_sayfalar = disaAktar(r);
            };
        }
    }

    void TearDown() override
    {
        m_reps.reset();
        TanitimTest::TearDown();
    }

    // Exports a document to PDF and returns its pages as pdftotext reads them.
    QStringList disaAktar(TBelgeRaporu r)
    {
        TBandRep &rapor = m_reps->Rapor(r);
        m_pdf = m_dir.filePath(BelgeRaporAdi(r) + QStringLiteral(".pdf"));
        TBRPDFDocumentFilter filter(m_pdf);
        rapor.ExportToFilter(filter);
        EXPECT_TRUE(rapor.LastRunError().isEmpty()) << rapor.LastRunError().toStdString();
        return pdfSayfalari(m_pdf);
    }

    void urun(int kod, const QString &adi, int kdvOrani)
    {
        conn().execute(
            QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, BIRIM_FIYATI, KDV_ORANI, TURU) "
                           "VALUES (:KOD, :ADI, 'ADET', 1, :KDV, 'Cikti')"),
            { kod, adi, kdvOrani });
    }

    void satis(int no, const QDate &tarih, int urunKodu, double fiyati, int miktari, double tutari,
        const QVariant &irsaliyeNo)
    {
        conn().execute(
            QStringLiteral(
                "INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, MIKTARI, TUTARI, "
                "TURU, KH_ISLEM_NO, IRSALIYE, FATURA, IRSALIYE_NO, PLAKA_NO) "
                "VALUES (:NO, 2, :TARIH, :URUN, :FIYAT, :MIKTAR, :TUTAR, 'Cikti', :KH, 'Var', 'Var', "
                ":IRSNO, '34 KRV 7')"),
            { no, tarih, urunKodu, fiyati, miktari, tutari, 1000 + no, irsaliyeNo });
    }

    // Runs a command as the movement screen does, answering "no" to the stationery question.
    void komut(TBelgeKomutu k, int islemNo, int gunFarki, int urunKodu = 10, const QString &veritabani = {})
    {
        TBelgeSecimi secim;
        secim.islemNo = islemNo;
        secim.kisiNo = 2;
        secim.urunKodu = urunKodu;
        secim.tarih = gun;
        secim.gunFarki = gunFarki;
        m_gosterilen.clear();
        m_sayfalar.clear();
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers = { platform::ui::IdNo };
        m_reps->SetAralikIrsaliyeListesi(QString());
        TProfil profil = m_ana->Profil();
        if (!veritabani.isEmpty())
            profil.VeritabaniAdi = veritabani;
        TBandRepsOnizleyici onizleyici(*m_reps, profil, nullptr);
        BelgeKomutu(k, secim, m_ana->ConnKorvadenMdb(), m_reps->QryIrsaliyeFatura(), m_ana->SqlTemp(),
            onizleyici, nullptr);
    }

    QString hepsi() const { return m_sayfalar.join(u'\n'); }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmBandReps> m_reps;
    QStringList m_gosterilen;
    QStringList m_sayfalar;
    QString m_pdf;
};

// Generated invoices on every invoice layout, both customer variants included, at every VAT
// rate in use and with amounts up to what the columns hold (99.999,99 x 99.999 a line), read
// back from the PDF by word position: every figure printed whole and equal to the exact
// split of what was charged, each page's totals and words those of the lines printed so
// far, and no text over another.
TEST_P(BelgePdfTest, GeneratedInvoicesPrintEveryFigureWholeAndExact)
{
    // The figures of a line and of the page footer, in print order (top to bottom, left to
    // right): U the net unit price, N the net, V the VAT, G the grand total.
    struct Duzen {
        TBelgeRaporu rapor;
        QString satir;
        QString alt;
    };
    const Duzen duzenler[] = {
        { TBelgeRaporu::Fatura, QStringLiteral("UNV"), QStringLiteral("NVVG") },
        { TBelgeRaporu::IrsaFatura, QStringLiteral("UNV"), QStringLiteral("NVVG") },
        { TBelgeRaporu::TahirOrkun, QStringLiteral("UN"), QStringLiteral("VG") },
        { TBelgeRaporu::TolunlarFatura, QStringLiteral("UN"), QStringLiteral("NVG") },
    };
    const int oranlar[] = { 0, 1, 8, 10, 18, 20 };
    const QRegularExpression tutarDeseni(QStringLiteral("^\\d+,\\d\\d$"));
    const QRegularExpression sayiDeseni(QStringLiteral("^\\d+$"));
    const QRegularExpression urunDeseni(QStringLiteral("^U(\\d{3})$"));

    std::mt19937 rastgele(20260310);
    auto arasinda = [&rastgele](qint64 alt, qint64 ust) {
        return std::uniform_int_distribution<qint64>(alt, ust)(rastgele);
    };
    // Mostly everyday figures, some as large as the columns go.
    auto fiyatSec = [&] { return arasinda(0, 3) == 0 ? arasinda(9000000, 9999999) : arasinda(1, 100000); };
    auto miktarSec = [&] { return arasinda(0, 3) == 0 ? arasinda(90000, 99999) : arasinda(1, 500); };
    struct Satir {
        qint64 fiyat, tutar;
        qint64 miktar;
        int oran;
    };
    int cokSayfali = 0;
    std::map<int, int> oranSayisi;
    for (int fatura = 0; fatura < 16; ++fatura) {
        const Duzen &duzen = duzenler[fatura % 4];
        SCOPED_TRACE(BelgeRaporAdi(duzen.rapor).toStdString() + " invoice " + std::to_string(fatura));
        conn().execute(QStringLiteral("DELETE FROM URUN_HAREKET"));
        conn().execute(QStringLiteral("DELETE FROM URUN"));
        // Mostly short invoices, some running over several pages.
        const int n = fatura % 8 >= 4 ? static_cast<int>(arasinda(14, 30)) : static_cast<int>(arasinda(1, 8));
        std::map<int, Satir> satirlar;
        qint64 toplam = 0;
        for (int i = 1; i <= n; ++i) {
            Satir s;
            s.fiyat = fiyatSec();
            s.miktar = miktarSec();
            s.oran = oranlar[arasinda(0, 5)];
            s.tutar = s.fiyat * s.miktar;
            if (arasinda(0, 2) == 0) // a discount of up to a tenth
                s.tutar -= arasinda(0, s.tutar / 10);
            // Exact half-kuruş ties of the split (at 20 %: three times an odd number of kuruş,
            // 3,03 -> 2,525), where a division in doubles went the wrong way.
            if (s.oran == 20 && arasinda(0, 1) == 0)
                s.tutar = 3 * (2 * arasinda(0, 5000000) + 1);
            satirlar[i] = s;
            ++oranSayisi[s.oran];
            toplam += s.tutar;
            urun(i, QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0')), s.oran);
            satis(i, gun, i, static_cast<double>(s.fiyat) / 100.0, static_cast<int>(s.miktar),
                static_cast<double>(s.tutar) / 100.0, QStringLiteral("A-%1").arg(i));
        }
        Query &q = m_reps->QryIrsaliyeFatura();
        q.close();
        q.setSql(QStringLiteral(
            "SELECT K.KISI_NO, K.UNVANI, K.ADI, K.SOYADI, K.VERGI_DAIRESI, K.VERGI_NO, K.ADRESI, U.URUN_ADI, "
            "U.BIRIMI, U.KDV_ORANI, H.FIYATI, H.MIKTARI, H.TUTARI, H.TARIH, H.IRSALIYE_NO, H.PLAKA_NO "
            "FROM URUN_HAREKET H JOIN KISI K ON K.KISI_NO = H.KISI_NO "
            "JOIN URUN U ON U.URUN_KODU = H.URUN_KODU ORDER BY H.ISLEM_NO"));
        q.open();
        if (duzen.rapor == TBelgeRaporu::TahirOrkun)
            m_reps->TahirOrkunHazirla();
        else if (duzen.rapor == TBelgeRaporu::TolunlarFatura)
            m_reps->TolunlarHazirla();
        disaAktar(duzen.rapor);
        const QList<QList<Kelime>> sayfalar = pdfKelimeleri(m_pdf);
        ASSERT_FALSE(sayfalar.isEmpty());
        cokSayfali += sayfalar.size() > 1;
        ustUsteBasilmaz(sayfalar);

        qint64 basilan = 0, basilanNet = 0; // what the lines printed so far charged, and their nets
        std::map<int, int> gorulen;
        for (qsizetype sn = 0; sn < sayfalar.size(); ++sn) {
            SCOPED_TRACE("page " + std::to_string(sn + 1));
            const QList<Kelime> &sayfa = sayfalar[sn];
            std::vector<bool> satirda(static_cast<size_t>(sayfa.size()), false);
            double sonSatir = -1;
            for (const Kelime &ad : sayfa) {
                const QRegularExpressionMatch m = urunDeseni.match(ad.metin);
                if (!m.hasMatch())
                    continue;
                const int i = m.captured(1).toInt();
                ASSERT_EQ(satirlar.count(i), 1u) << i;
                const Satir &s = satirlar[i];
                ++gorulen[i];
                // The words of the line: those whose middle lies within the name's height.
                std::vector<const Kelime *> satir;
                for (qsizetype k = 0; k < sayfa.size(); ++k) {
                    const double orta = (sayfa[k].y0 + sayfa[k].y1) / 2;
                    if (orta >= ad.y0 - 1 && orta <= ad.y1 + 1) {
                        satir.push_back(&sayfa[k]);
                        satirda[static_cast<size_t>(k)] = true;
                    }
                }
                std::sort(satir.begin(), satir.end(), [](auto *a, auto *b) { return a->x0 < b->x0; });
                sonSatir = std::max(sonSatir, ad.y1);
                QStringList tutarlar;
                qint64 miktar = -1;
                for (const Kelime *k : satir) {
                    if (tutarDeseni.match(k->metin).hasMatch())
                        tutarlar << k->metin;
                    else if (miktar < 0 && sayiDeseni.match(k->metin).hasMatch())
                        miktar = k->metin.toLongLong();
                }
                const qint64 net = kdvHaricKurus(s.tutar, s.oran);
                const std::map<QChar, qint64> beklenen
                    = { { u'U', kdvHaricKurus(s.fiyat, s.oran) }, { u'N', net }, { u'V', s.tutar - net } };
                EXPECT_EQ(miktar, s.miktar) << "quantity of line " << i;
                ASSERT_EQ(tutarlar.size(), duzen.satir.size())
                    << "line " << i << ": " << tutarlar.join(u' ').toStdString();
                for (qsizetype k = 0; k < duzen.satir.size(); ++k)
                    EXPECT_EQ(kurus(tutarlar[k]), beklenen.at(duzen.satir[k]))
                        << QString(duzen.satir[k]).toStdString() << " of line " << i << " at " << s.oran
                        << " %";
                basilan += s.tutar;
                basilanNet += net;
            }
            // The footer's figures, below the lines, top to bottom and left to right.
            std::vector<const Kelime *> alt;
            for (qsizetype k = 0; k < sayfa.size(); ++k)
                if (!satirda[static_cast<size_t>(k)] && sayfa[k].y0 > sonSatir
                    && tutarDeseni.match(sayfa[k].metin).hasMatch())
                    alt.push_back(&sayfa[k]);
            std::sort(alt.begin(), alt.end(),
                [](auto *a, auto *b) { return std::abs(a->y0 - b->y0) > 2 ? a->y0 < b->y0 : a->x0 < b->x0; });
            const std::map<QChar, qint64> toplamlar
                = { { u'N', basilanNet }, { u'V', basilan - basilanNet }, { u'G', basilan } };
            ASSERT_EQ(alt.size(), static_cast<size_t>(duzen.alt.size()));
            for (size_t k = 0; k < alt.size(); ++k)
                EXPECT_EQ(kurus(alt[k]->metin), toplamlar.at(duzen.alt[static_cast<qsizetype>(k)]))
                    << QString(duzen.alt[static_cast<qsizetype>(k)]).toStdString() << " of the footer";
            // The words say the total of the lines printed so far.
            const auto yazi = std::find_if(sayfa.begin(), sayfa.end(),
                [](const Kelime &k) { return k.metin.contains(QStringLiteral("-Ytl")); });
            ASSERT_NE(yazi, sayfa.end());
            EXPECT_EQ(yazi->metin, YaziylaYaz(static_cast<double>(basilan) / 100.0));
        }
        EXPECT_EQ(basilan, toplam);
        EXPECT_EQ(gorulen.size(), satirlar.size());
        for (const auto &[i, kez] : gorulen)
            EXPECT_EQ(kez, 1) << "line " << i;
    }
    EXPECT_GE(cokSayfali, 3);
    EXPECT_EQ(oranSayisi.size(), std::size(oranlar));
}

TEST_P(BelgePdfTest, DeliveryNotesPrintTheirSeriesAndWholeNumber)
{
    urun(10, QStringLiteral("Ekmek"), 18);
    urun(20, QStringLiteral("Pasta"), 8);
    satis(1, gun, 10, 1.18, 10, 11.8, QStringLiteral("B-1234567"));
    satis(2, gun, 20, 2.5, 4, 10.0, QVariant()); // a sale without a delivery-note number
    satis(0, gun, 10, 1.18, 1, 1.18, QVariant()); // entered first, also without one
    struct Case {
        const char *name;
        TBelgeKomutu komut;
        int islemNo, gunFarki, urunKodu;
        QString rapor;
        bool numarali; // prints series B and number 1234567
    };
    const Case cases[] = {
        { "delivery note of one sale", TBelgeKomutu::TekIrsaliye, 1001, -1, 10, QStringLiteral("RepIrsaliye"),
            true },
        { "delivery note of one product over a day", TBelgeKomutu::TekIrsaliye, 1001, 0, 10,
            QStringLiteral("RepIrsaliye"), true },
        { "invoiced delivery note of one sale", TBelgeKomutu::TekIrsaliyeliFatura, 1001, -1, 10,
            QStringLiteral("RepIrsaFatura"), true },
        // F2 with the default day count: the grouped statement has no single number.
        { "delivery note of the day", TBelgeKomutu::TumIrsaliye, 1001, 0, 10, QStringLiteral("RepIrsaliye"),
            false },
        { "invoiced delivery notes of the day", TBelgeKomutu::TumIrsaliyeliFatura, 1001, 0, 10,
            QStringLiteral("RepIrsaFatura"), false },
        { "invoiced delivery note of one product over a day", TBelgeKomutu::TekIrsaliyeliFatura, 1001, 0, 10,
            QStringLiteral("RepIrsaFatura"), false },
        { "delivery note of a sale without a number", TBelgeKomutu::TekIrsaliye, 1002, -1, 20,
            QStringLiteral("RepIrsaliye"), false },
        // The day's rows: the header takes the first row that has a number.
        { "delivery note of the day's rows", TBelgeKomutu::TumIrsaliye, 1001, -1, 10,
            QStringLiteral("RepIrsaliye"), true },
        { "invoiced delivery note of the day's rows", TBelgeKomutu::TumIrsaliyeliFatura, 1001, -1, 10,
            QStringLiteral("RepIrsaFatura"), true },
    };
    const QRegularExpression seri(QStringLiteral("SERİ:\\s+B\\s"));
    const QRegularExpression sira(QStringLiteral("SIRA NO:\\s+1234567\\s"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        komut(c.komut, c.islemNo, c.gunFarki, c.urunKodu);
        ASSERT_EQ(m_gosterilen, QStringList { c.rapor });
        const QString metin = hepsi();
        EXPECT_FALSE(metin.contains(QStringLiteral("Wr"))) << metin.toStdString();
        EXPECT_TRUE(metin.contains(QStringLiteral("SIRA NO:"))) << metin.toStdString();
        EXPECT_EQ(metin.contains(seri), c.numarali) << metin.toStdString();
        EXPECT_EQ(metin.contains(sira), c.numarali) << metin.toStdString();
    }
}

TEST_P(BelgePdfTest, InvoiceListsEveryDeliveryNoteByDateAndNumber)
{
    urun(10, QStringLiteral("Ekmek"), 18);
    struct Case {
        const char *name;
        int adet; // sales, delivery note k numbered B-(1000003 + 37k)
        int gunFarki;
        int gundeSatis; // sales per day, from the range's first day on (0: all on D)
        int sayfa; // pages at least
    };
    const Case cases[] = {
        { "twenty delivery notes of one day", 20, -1, 0, 2 },
        { "twenty delivery notes of a range", 20, 19, 1, 1 },
        // A list longer than the room left on the page continues on the next one.
        { "a hundred delivery notes of a range", 100, 24, 4, 2 },
    };
    std::mt19937 karistir(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(QStringLiteral("DELETE FROM URUN_HAREKET"));
        auto tarih = [&c](int k) { return c.gundeSatis ? gun.addDays(k / c.gundeSatis - c.gunFarki) : gun; };
        auto numara = [](int k) { return QStringLiteral("B-%1").arg(1000003 + 37 * k); };
        QStringList beklenen;
        std::vector<int> sira;
        for (int k = 0; k < c.adet; ++k) {
            const QString t = tarih(k).toString(QStringLiteral("dd.MM.yyyy"));
            beklenen << (c.gundeSatis ? t + u'+' + numara(k) + u',' : u'(' + t + u'-' + numara(k) + u')');
            sira.push_back(k);
        }
        // Entered out of order: the keys run against the delivery notes' order.
        std::shuffle(sira.begin(), sira.end(), karistir);
        for (int i = 0; i < c.adet; ++i)
            satis(i + 1, tarih(sira[i]), 10, 1.18, 10, 11.8, numara(sira[i]));
        // The selected movement is a sale of the day D.
        const int secilen = static_cast<int>(
            std::find_if(sira.begin(), sira.end(), [&](int k) { return tarih(k) == gun; }) - sira.begin());
        komut(TBelgeKomutu::TumFatura, 1001 + secilen, c.gunFarki);
        ASSERT_EQ(m_gosterilen, QStringList { QStringLiteral("BandFatura") });
        EXPECT_GE(m_sayfalar.size(), c.sayfa);
        // Every entry whole on its line, in order.
        const QString metin = hepsi().simplified();
        qsizetype onceki = -1;
        for (const QString &girdi : beklenen) {
            const qsizetype yer = metin.indexOf(girdi);
            EXPECT_GT(yer, onceki) << girdi.toStdString() << "\n" << metin.toStdString();
            onceki = std::max(onceki, yer);
        }
        EXPECT_TRUE(metin.contains(QStringLiteral("GENEL TOPLAM: %1,00").arg(c.adet * 118 / 10)))
            << metin.toStdString();
    }
}

// A busy month: 128 delivery notes over 30 days, numbered with six and seven digits (and
// some sales without a number), entered out of order. Every invoice layout lists every one
// once, whole and in number order; where a form's box cannot hold them the box says so and
// the list continues after the lines. No layout prints one text over another.
TEST_P(BelgePdfTest, AMonthOfDeliveryNotesIsListedWholeInNumberOrderOnEveryLayout)
{
    // And the longest texts the columns take: a product name of 40 characters, a tax office
    // of 15, a title of 50.
    const QString uzunAd = QStringLiteral("Tam Bugday Ekmegi Dilimli Paket 750 Gram");
    ASSERT_EQ(uzunAd.size(), 40);
    urun(10, QStringLiteral("Ekmek"), 10);
    urun(20, uzunAd, 20);
    conn().execute(QStringLiteral("UPDATE KISI SET VERGI_DAIRESI = 'Buyukcekmece VD', "
                                  "UNVANI = 'Ahmet Kaya Ekmek ve Unlu Mamulleri Ticaret Ltd Sti' WHERE KISI_NO = 2"));
    struct Teslim {
        QDate tarih;
        qint64 numara; // 0: no number
    };
    std::vector<Teslim> teslimler;
    for (int k = 0; k < 128; ++k) {
        // Four or five a day, the numbers of a day on both sides of a million.
        const QDate tarih = gun.addDays(k / 5 - 25);
        const qint64 numara = k % 16 == 7 ? 0 : (k % 2 ? 1000000 + 37 * k : 999999 - 41 * k);
        teslimler.push_back({ tarih, numara });
    }
    std::vector<int> sira(teslimler.size());
    std::iota(sira.begin(), sira.end(), 0);
    std::shuffle(sira.begin(), sira.end(), std::mt19937(128));
    for (size_t i = 0; i < sira.size(); ++i) {
        const Teslim &t = teslimler[static_cast<size_t>(sira[i])];
        satis(static_cast<int>(i) + 1, t.tarih, i % 3 ? 10 : 20, 1.25, 2, 2.5,
            t.numara ? QVariant(QStringLiteral("B-%1").arg(t.numara)) : QVariant());
    }
    const int secilen = 1000
        + static_cast<int>(
            std::find_if(sira.begin(), sira.end(), [&](int k) { return teslimler[size_t(k)].tarih == gun; })
            - sira.begin())
        + 1;
    // Expected: by date, then the numbered ones by number, then those without one.
    std::stable_sort(sira.begin(), sira.end(), [&](int a, int b) {
        const Teslim &x = teslimler[size_t(a)], &y = teslimler[size_t(b)];
        if (x.tarih != y.tarih)
            return x.tarih < y.tarih;
        if ((x.numara == 0) != (y.numara == 0))
            return y.numara == 0;
        return x.numara < y.numara;
    });
    QStringList beklenen;
    for (int k : sira) {
        const Teslim &t = teslimler[size_t(k)];
        beklenen << t.tarih.toString(QStringLiteral("dd.MM.yyyy")) + u'+'
                + (t.numara ? QStringLiteral("B-%1").arg(t.numara) : QString()) + u',';
    }
    const QRegularExpression girdiDeseni(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}\\+(B-\\d+)?,"));

    struct Case {
        const char *veritabani;
        TBelgeKomutu komut;
        QString rapor;
        bool liste; // prints the delivery list
        bool kutu; // in a form's box that cannot hold it all
    };
    const Case cases[] = {
        { "", TBelgeKomutu::TumFatura, QStringLiteral("BandFatura"), true, false },
        { "NUZA", TBelgeKomutu::TumFatura, QStringLiteral("RepTahirOrkun"), true, true },
        { "TOLUNLAR", TBelgeKomutu::TumFatura, QStringLiteral("RepTolunlarFatura"), true, true },
        { "", TBelgeKomutu::TumIrsaliyeliFatura, QStringLiteral("RepIrsaFatura"), false, false },
        { "", TBelgeKomutu::TumIrsaliye, QStringLiteral("RepIrsaliye"), false, false },
        { "TOLUNLAR", TBelgeKomutu::TumIrsaliye, QStringLiteral("RepTolunlarIrsaliye"), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rapor.toStdString());
        komut(c.komut, secilen, 29, 10, QString::fromLatin1(c.veritabani));
        ASSERT_EQ(m_gosterilen, QStringList { c.rapor });
        ustUsteBasilmaz(pdfKelimeleri(m_pdf));
        if (!c.liste)
            continue;
        const QString metin = hepsi();
        QStringList basilan;
        for (auto it = girdiDeseni.globalMatch(metin); it.hasNext();)
            basilan << it.next().captured(0);
        EXPECT_EQ(basilan, beklenen) << metin.toStdString();
        EXPECT_EQ(metin.contains(ListeDevamNotu()), c.kutu);
        EXPECT_TRUE(metin.contains(uzunAd)) << metin.toStdString();
    }
}

// The customer variants' delivery-list box at heights around a whole number of its lines:
// the box takes the entries of the lines it prints and says when the list goes on, so every
// entry prints exactly once across the box and its continuation after the lines, in order,
// and the box's last line ends within the box. Read back from the PDF by word position.
TEST_P(BelgePdfTest, VariantDeliveryListBoxNearWholeLinesListsEveryEntryOnce)
{
    urun(10, QStringLiteral("Ekmek"), 10);
    struct Teslim {
        QDate tarih;
        int numara; // 0: none
    };
    std::vector<Teslim> teslimler;
    for (int k = 0; k < 40; ++k) {
        // Four a day, six- and seven-digit numbers, every ninth sale without one.
        teslimler.push_back({ gun.addDays(k / 4 - 9), k % 9 == 8 ? 0 : 999990 + 3 * k });
        const Teslim &t = teslimler.back();
        const QVariant numara = t.numara ? QVariant(QStringLiteral("B-%1").arg(t.numara)) : QVariant();
        satis(k + 1, t.tarih, 10, 1.25, 2, 2.5, numara);
    }
    // By date, the numbered ones by number, then those without one.
    std::stable_sort(teslimler.begin(), teslimler.end(), [](const Teslim &a, const Teslim &b) {
        if (a.tarih != b.tarih)
            return a.tarih < b.tarih;
        return a.numara != 0 && (b.numara == 0 || a.numara < b.numara);
    });
    QStringList beklenen;
    for (const Teslim &t : teslimler)
        beklenen << t.tarih.toString(QStringLiteral("dd.MM.yyyy")) + u'+'
                + (t.numara ? QStringLiteral("B-%1").arg(t.numara) : QString()) + u',';
    const int secilen = 1001 + 36; // a sale of the day itself
    const QRegularExpression girdiDeseni(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}\\+(B-\\d+)?,$"));
    const QStringList devamNotu = ListeDevamNotu().split(u' ');

    struct Case {
        const char *veritabani;
        TBelgeRaporu rapor;
        QString kutu;
        int tasarimYuksekligi; // the box as the layout has it (0.1 mm)
        std::vector<int> satirlar; // heights of this many lines, as many as fit above the next field
    };
    const Case cases[] = {
        { "NUZA", TBelgeRaporu::TahirOrkun, QStringLiteral("BRLabel145"), 116, { 1, 2, 3 } },
        { "TOLUNLAR", TBelgeRaporu::TolunlarFatura, QStringLiteral("BRLabel158"), 233, { 2, 4, 6 } },
    };
    const double farklar[] = { -1.2, -1.0, -0.5, 0.0, 0.5 }; // 0.1 mm off the whole lines
    const double nokta = 72.0 / 254.0; // points per 0.1 mm
    for (const Case &c : cases) {
        TBRDefinition &tanim = m_reps->Tanim(c.rapor);
        TBRLabel &kutu = tanim.Component<TBRLabel>(c.kutu);
        ASSERT_EQ(kutu.Size().Height(), c.tasarimYuksekligi);
        // The box on the page (points): the title band starts at the top margin.
        const TBRPage &sayfa = tanim.Report().Page();
        const double ust = double(sayfa.NativeValue(TBRPage::TopMarginIndex) + kutu.Size().Top()) * nokta;
        const double sol = double(sayfa.NativeValue(TBRPage::LeftMarginIndex) + kutu.Size().Left()) * nokta;
        const double sag = sol + double(kutu.Size().Width()) * nokta;
        // A line of the box on the stored page that the PDF is written from.
        const double satir = platform::gdi::TextMeasurer(96).textHeight(kutu.Font()) * 254.0 / 96.0;
        for (int n : c.satirlar)
            for (double fark : farklar) {
                const double yukseklik = n * satir + fark;
                SCOPED_TRACE(BelgeRaporAdi(c.rapor).toStdString() + " box of " + std::to_string(yukseklik));
                kutu.Size().SetHeight(yukseklik);
                komut(TBelgeKomutu::TumFatura, secilen, 29, 10, QString::fromLatin1(c.veritabani));
                ASSERT_EQ(m_gosterilen, QStringList { BelgeRaporAdi(c.rapor) });
                const QList<QList<Kelime>> sayfalar = pdfKelimeleri(m_pdf);
                ASSERT_FALSE(sayfalar.isEmpty());
                // The box's words: entries and the note on page 1 within its sides, from its
                // top down to a line below it (where a line printed too low would stand).
                QStringList basilan, kutuda;
                bool notVar = false;
                double ilkSatir = -1, sonSatir = -1;
                qsizetype kutudaki = 0;
                for (qsizetype s = 0; s < sayfalar.size(); ++s)
                    for (const Kelime &k : sayfalar[s]) {
                        const bool girdi = girdiDeseni.match(k.metin).hasMatch();
                        const bool kutuBolgesi = s == 0 && k.x0 >= sol - 1 && k.x1 <= sag + 1
                            && k.y0 >= ust - 2 && k.y0 < ust + (yukseklik + satir) * nokta;
                        if (kutuBolgesi && (girdi || devamNotu.contains(k.metin))) {
                            kutuda << QStringLiteral("%1@%2").arg(k.metin).arg(k.y0);
                            ilkSatir = ilkSatir < 0 ? k.y0 : std::min(ilkSatir, k.y0);
                            sonSatir = std::max(sonSatir, k.y0);
                            notVar = notVar || k.metin == devamNotu.first();
                            kutudaki += girdi;
                        }
                        if (girdi)
                            basilan << k.metin;
                    }
                const std::string kutuMetni = kutuda.join(u' ').toStdString();
                // The first line at the box's top (the reader's word box starts a little below
                // the line's top), the last one ending within the box (the page lets a line
                // end 0.1 mm below it; the reader rounds what it reports).
                ASSERT_GE(ilkSatir, 0) << kutuMetni;
                EXPECT_GE(ilkSatir, ust - 0.5) << kutuMetni;
                EXPECT_LE(ilkSatir, ust + satir * nokta / 3) << kutuMetni;
                EXPECT_LE(sonSatir - ilkSatir + satir * nokta, (yukseklik + 1) * nokta + 0.3) << kutuMetni;
                EXPECT_EQ(basilan.join(u' ').toStdString(), beklenen.join(u' ').toStdString());
                EXPECT_EQ(notVar, kutudaki < beklenen.size()) << kutuMetni;
            }
        kutu.Size().SetHeight(c.tasarimYuksekligi);
    }
}

TEST_P(BelgePdfTest, FramedCaptionKeepsItsSizeInThePdf)
{
    urun(10, QStringLiteral("Ekmek"), 18);
    satis(1, gun, 10, 1.18, 10, 11.8, QStringLiteral("B-1234567"));
    komut(TBelgeKomutu::TumFatura, 1001, 0);
    ASSERT_EQ(m_gosterilen, QStringList { QStringLiteral("BandFatura") });

    // Where the caption "İRSALİYE TARİH VE NO:" stands (points from the top left corner).
    const auto kutular = platform::sys::runProcess(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), m_pdf,
            QStringLiteral("-") });
    ASSERT_EQ(kutular.exitCode, 0);
    const QString html = QString::fromUtf8(kutular.standardOutput);
    const QRegularExpression kelime(QStringLiteral(
        "xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    double sol = -1, sag = -1, alt = -1;
    for (auto it = kelime.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(4) == QStringLiteral("İRSALİYE") && sol < 0) {
            sol = m.captured(1).toDouble();
            alt = m.captured(3).toDouble();
        }
        if (sol >= 0 && sag < 0 && m.captured(4) == QStringLiteral("NO:"))
            sag = m.captured(2).toDouble();
    }
    ASSERT_GE(sol, 0) << html.toStdString();
    ASSERT_GE(sag, sol) << html.toStdString();

    // Its bottom frame line, from the page content as qpdf writes it out uncompressed.
    const QString acik = m_dir.filePath(QStringLiteral("acik.pdf"));
    const auto qpdf = platform::sys::runProcess(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), m_pdf, acik });
    ASSERT_EQ(qpdf.exitCode, 0) << qpdf.standardError.constData();
    QFile dosya(acik);
    ASSERT_TRUE(dosya.open(QIODevice::ReadOnly));
    const QString icerik = QString::fromLatin1(dosya.readAll());
    const QRegularExpression kutu(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+[\\d.]+\\s+([\\d.]+)\\s*\\]"));
    const double yukseklik = kutu.match(icerik).captured(1).toDouble();
    ASSERT_GT(yukseklik, 0);
    const QRegularExpression cizgi(QStringLiteral("(-?[\\d.]+) (-?[\\d.]+) m (-?[\\d.]+) (-?[\\d.]+) l"));
    bool bulundu = false;
    QStringList yakindakiler;
    for (auto it = cizgi.globalMatch(icerik); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        const double ust = yukseklik - y0; // from the top, as pdftotext measures
        // Between the caption's letters and the list's first line below it.
        if (y0 != y1 || ust < alt - 1 || ust > alt + 6)
            continue;
        yakindakiler << m.captured(0);
        // Under the whole caption, within a few points of its ends (not 0.378 of its width).
        bulundu = bulundu || (std::abs(std::min(x0, x1) - sol) <= 4 && std::abs(std::max(x0, x1) - sag) <= 4);
    }
    EXPECT_TRUE(bulundu) << sol << ".." << sag << " under " << alt << ": "
                         << yakindakiler.join(u'|').toStdString();
}

namespace
{
// The box of the text ink (dark, grey-neutral pixels) in area of image; empty when none.
QRect murekkep(const QImage &resim, const QRect &alan)
{
    QRect kutu;
    const QRect icinde = alan.intersected(resim.rect());
    for (int y = icinde.top(); y <= icinde.bottom(); ++y)
        for (int x = icinde.left(); x <= icinde.right(); ++x) {
            const QColor c = resim.pixelColor(x, y);
            const int en = std::max({ c.red(), c.green(), c.blue() });
            if (en < 140 && en - std::min({ c.red(), c.green(), c.blue() }) < 60)
                kutu |= QRect(x, y, 1, 1);
        }
    return kutu;
}
} // namespace

// The invoice's texts stand in the PDF where the page the preview plays has them: both drawn
// at 288 dpi (the PDF by Poppler, the page by our own player), every word starts and ends
// within half a point of the page's and stands on the page's baseline.
TEST_P(BelgePdfTest, InvoiceTextsStandWhereThePageHasThem)
{
    urun(10, QStringLiteral("Ekmek"), 18);
    urun(11, QStringLiteral("Tam buğday ekmeği"), 10);
    satis(1, gun, 10, 1.18, 10, 11.8, QStringLiteral("B-1234567"));
    satis(2, gun, 11, 27.5, 250, 6875, QStringLiteral("B-1234568"));
    constexpr int kDpi = 288;
    QImage oynanan, cizilen;
    TBandRep &rapor = m_reps->Rapor(TBelgeRaporu::Fatura);
    rapor.OnPreview = [&](TBRPrinter &yazici) {
        rapor.WaitForRun();
        m_gosterilen << BelgeRaporAdi(TBelgeRaporu::Fatura);
        const std::optional<platform::gdi::Metafile> sayfa = yazici.GetPage(1);
        ASSERT_TRUE(sayfa);
        m_sayfalar = disaAktar(TBelgeRaporu::Fatura);
        // The document names its faces without carrying them: Poppler would draw its own
        // clones of them, whose letters differ. Without those it draws the faces the page
        // was drawn with, so that only where the texts stand is compared.
        const QString ayar = m_dir.filePath(QStringLiteral("fonts.conf"));
        QFile ayarDosyasi(ayar);
        ASSERT_TRUE(ayarDosyasi.open(QIODevice::WriteOnly));
        ayarDosyasi.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*/NimbusSans*</glob><glob>*/NimbusRoman*</glob><glob>*/NimbusMono*</glob></rejectfont></selectfont>
</fontconfig>
)");
        ayarDosyasi.close();
        platform::sys::ProcessOptions okuyucu;
        okuyucu.environment.insert(QStringLiteral("FONTCONFIG_FILE"), ayar);
        const auto ppm = platform::sys::runProcess(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                m_pdf, m_dir.filePath(QStringLiteral("sayfa")) },
            okuyucu);
        ASSERT_TRUE(ppm.ok()) << ppm.standardError.toStdString();
        cizilen = QImage(m_dir.filePath(QStringLiteral("sayfa.png")));
        ASSERT_FALSE(cizilen.isNull());
        oynanan = platform::gdi::renderMetafile(*sayfa, cizilen.size());
    };
    komut(TBelgeKomutu::TumFatura, 1001, 0);
    ASSERT_EQ(m_gosterilen, QStringList { QStringLiteral("BandFatura") });
    ASSERT_FALSE(oynanan.isNull());

    constexpr double kNokta = kDpi / 72.0;
    const QList<QList<Kelime>> sayfalar = pdfKelimeleri(m_pdf);
    ASSERT_FALSE(sayfalar.isEmpty());
    int karsilastirilan = 0;
    for (const Kelime &k : sayfalar.first()) {
        SCOPED_TRACE(k.metin.toStdString());
        // The word's box, a point and a half wider on every side.
        const QRect alan(int((k.x0 - 1.5) * kNokta), int((k.y0 - 1.5) * kNokta), int((k.x1 - k.x0 + 3) * kNokta),
            int((k.y1 - k.y0 + 3) * kNokta));
        const QRect sayfada = murekkep(oynanan, alan);
        const QRect pdfte = murekkep(cizilen, alan);
        if (sayfada.isEmpty() && pdfte.isEmpty())
            continue; // a coloured text
        ASSERT_FALSE(sayfada.isEmpty() || pdfte.isEmpty());
        EXPECT_NEAR(pdfte.left(), sayfada.left(), 0.5 * kNokta);
        EXPECT_NEAR(pdfte.right(), sayfada.right(), 0.5 * kNokta);
        // The baseline: the ink's foot, where no letter reaches below it. (The tops of the
        // letters are the reader's: the document names its faces without carrying them, and
        // a reader may draw another face with taller capitals.)
        static const QRegularExpression inenHarf(QStringLiteral("[,;()/gjpqyçşğQ_İ]"));
        if (!k.metin.contains(inenHarf)) {
            EXPECT_NEAR(pdfte.bottom(), sayfada.bottom(), 0.5 * kNokta);
        }
        ++karsilastirilan;
    }
    EXPECT_GT(karsilastirilan, 20);
}

KORVADEN_BOTH_DATABASES(BelgePdfTest);
