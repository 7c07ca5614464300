// The printed documents as a customer reads them: invoices, delivery notes and invoiced
// delivery notes exported to PDF on both databases and read back with pdftotext. Many
// generated invoices are checked against their data (every line's split, each page's totals
// and words, the grand total against the amounts charged); the documents the commands print
// are checked for their series and numbers and for the whole delivery list.
#include "app/BelgeKomutlari.h"
#include "app/BelgeRaporlari.h"
#include "app/CariIslemBelgeleri.h"
#include "app/Rutinler.h"
#include "app/unBandReps.h"
#include "platform/db/Query.h"
#include "platform/sys/Process.h"
#include "report/BRDefinition.h"
#include "report_output/BRPDFFilt.h"
#include "tests/app/TanitimFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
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
    void komut(TBelgeKomutu k, int islemNo, int gunFarki, int urunKodu = 10)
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
        TBandRepsOnizleyici onizleyici(*m_reps, m_ana->Profil(), nullptr);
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

TEST_P(BelgePdfTest, GeneratedInvoicesTotalWhatWasChargedOnEveryPage)
{
    const QRegularExpression satirDeseni(
        QStringLiteral("^\\s*U(\\d{3})\\s+(\\d+)\\s+ADET\\s+(\\d+,\\d\\d)\\s+(\\d+,\\d\\d)\\s+%\\s*(\\d+)\\s+"
                       "(\\d+,\\d\\d)\\s*$"),
        QRegularExpression::MultilineOption);
    // "TOPLAM:" with the sum of the nets, and the sum of the VAT under its column.
    const QRegularExpression toplamDeseni(
        QStringLiteral("(?<!GENEL )TOPLAM:\\s+(\\d+,\\d\\d)\\s+(\\d+,\\d\\d)"));
    const QRegularExpression kdvDeseni(QStringLiteral("KDV:\\s+(\\d+,\\d\\d)"));
    const QRegularExpression genelDeseni(QStringLiteral("GENEL TOPLAM:\\s+(\\d+,\\d\\d)"));
    const int oranlar[] = { 0, 1, 8, 18 };

    std::mt19937 rastgele(20260310);
    auto arasinda
        = [&rastgele](int alt, int ust) { return std::uniform_int_distribution<int>(alt, ust)(rastgele); };
    struct Satir {
        qint64 fiyat, tutar;
        int miktar, oran;
    };
    int cokSayfali = 0;
    for (int fatura = 0; fatura < 24; ++fatura) {
        SCOPED_TRACE(fatura);
        conn().execute(QStringLiteral("DELETE FROM URUN_HAREKET"));
        conn().execute(QStringLiteral("DELETE FROM URUN"));
        // Mostly short invoices, some running over several pages.
        const int n = fatura % 4 == 3 ? arasinda(12, 40) : arasinda(1, 8);
        std::map<int, Satir> satirlar;
        qint64 toplam = 0;
        for (int i = 1; i <= n; ++i) {
            Satir s;
            s.fiyat = arasinda(1, 100000);
            s.miktar = arasinda(1, 500);
            s.oran = oranlar[arasinda(0, 3)];
            s.tutar = s.fiyat * s.miktar;
            if (arasinda(0, 2) == 0) // a discount of up to a tenth
                s.tutar -= arasinda(0, static_cast<int>(s.tutar / 10));
            satirlar[i] = s;
            toplam += s.tutar;
            urun(i, QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0')), s.oran);
            satis(i, gun, i, s.fiyat / 100.0, s.miktar, s.tutar / 100.0, QStringLiteral("A-%1").arg(i));
        }
        Query &q = m_reps->QryIrsaliyeFatura();
        q.close();
        q.setSql(QStringLiteral(
            "SELECT K.KISI_NO, K.UNVANI, K.ADI, K.SOYADI, K.VERGI_DAIRESI, K.VERGI_NO, K.ADRESI, U.URUN_ADI, "
            "U.BIRIMI, U.KDV_ORANI, H.FIYATI, H.MIKTARI, H.TUTARI, H.TARIH, H.IRSALIYE_NO, H.PLAKA_NO "
            "FROM URUN_HAREKET H JOIN KISI K ON K.KISI_NO = H.KISI_NO "
            "JOIN URUN U ON U.URUN_KODU = H.URUN_KODU ORDER BY H.ISLEM_NO"));
        q.open();
        const TBelgeRaporu rapor = fatura % 2 ? TBelgeRaporu::IrsaFatura : TBelgeRaporu::Fatura;
        const QStringList sayfalar = disaAktar(rapor);
        ASSERT_FALSE(sayfalar.isEmpty());
        cokSayfali += sayfalar.size() > 1;

        qint64 basilan = 0; // the amounts charged of the lines printed so far
        qint64 basilanNet = 0;
        std::map<int, int> gorulen;
        for (const QString &sayfa : sayfalar) {
            SCOPED_TRACE(sayfa.toStdString());
            for (auto it = satirDeseni.globalMatch(sayfa); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const int i = m.captured(1).toInt();
                ASSERT_EQ(satirlar.count(i), 1u) << i;
                const Satir &s = satirlar[i];
                ++gorulen[i];
                EXPECT_EQ(m.captured(2).toInt(), s.miktar);
                EXPECT_EQ(m.captured(5).toInt(), s.oran);
                EXPECT_EQ(kurus(m.captured(3)), kdvHaricKurus(s.fiyat, s.oran)) << "unit price of line " << i;
                const qint64 net = kdvHaricKurus(s.tutar, s.oran);
                EXPECT_EQ(kurus(m.captured(4)), net) << "net of line " << i;
                EXPECT_EQ(kurus(m.captured(6)), s.tutar - net) << "VAT of line " << i;
                basilan += s.tutar;
                basilanNet += net;
            }
            const QRegularExpressionMatch t = toplamDeseni.match(sayfa);
            const QRegularExpressionMatch k = kdvDeseni.match(sayfa);
            const QRegularExpressionMatch g = genelDeseni.match(sayfa);
            ASSERT_TRUE(t.hasMatch() && k.hasMatch() && g.hasMatch());
            const qint64 genel = kurus(g.captured(1));
            EXPECT_EQ(kurus(t.captured(1)), basilanNet);
            EXPECT_EQ(kurus(t.captured(1)) + kurus(k.captured(1)), genel);
            EXPECT_EQ(kurus(t.captured(2)), kurus(k.captured(1)));
            // The page's grand total is what the lines printed so far were charged.
            EXPECT_EQ(genel, basilan);
            // The amount in words beside "YALNIZ :" (the layout lets the label's colon run into
            // the words, so a reader may put them on lines of their own).
            EXPECT_TRUE(sayfa.contains(QStringLiteral("YALNIZ :")));
            const QString yazi = YaziylaYaz(static_cast<double>(genel) / 100.0);
            EXPECT_TRUE(sayfa.contains(
                QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(yazi)))))
                << yazi.toStdString();
        }
        EXPECT_EQ(basilan, toplam);
        EXPECT_EQ(gorulen.size(), satirlar.size());
        for (const auto &[i, kez] : gorulen)
            EXPECT_EQ(kez, 1) << "line " << i;
    }
    EXPECT_GE(cokSayfali, 3);
}

TEST_P(BelgePdfTest, DeliveryNotesPrintTheirSeriesAndWholeNumber)
{
    urun(10, QStringLiteral("Ekmek"), 18);
    urun(20, QStringLiteral("Pasta"), 8);
    satis(1, gun, 10, 1.18, 10, 11.8, QStringLiteral("B-1234567"));
    satis(2, gun, 20, 2.5, 4, 10.0, QVariant()); // a sale without a delivery-note number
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

KORVADEN_BOTH_DATABASES(BelgePdfTest);
