/*
 * Fills the daily movements screen's two printouts on the shared report query: the account
 * statement up to a date, and the day's movement list. Each one first waits for any preview still
 * building from that query, then closes it, sets and binds its statement and opens it. It then
 * writes the letterhead, the title and, for the statement, the balance captions and totals into
 * the layout, and returns that layout's report.
 */
#include "app/CariIslemYazdir.h"

#include "app/CariIslemKayit.h"
#include "app/CariRaporSorgulari.h"
#include "app/CariRaporlar.h"
#include "platform/db/Query.h"
#include "report/BRDefinition.h"

namespace pdb = platform::db;

namespace
{

// Head of both statements: it joins each movement to its account's identity columns through the
// KNO alias and ends in "AND ", so the caller appends its own filter and order.
const QString hareketBasi = QStringLiteral("SELECT * FROM KISI_HAREKET,\r"
                                           "(SELECT KISI_NO AS KNO,TIPI,TC_KIMLIK_NO,ADI,SOYADI,\r"
                                           "BABA_ADI,DOG_TARIHI,UNVANI,VERGI_DAIRESI,VERGI_NO,\r"
                                           "BIRIM_UCRETI FROM KISI) ALT\r"
                                           "WHERE KISI_NO = ALT.KNO AND ");

void etiketYaz(TBRDefinition &tanim, const QString &ad, const QString &metin)
{
    tanim.Component<TBRLabel>(ad).SetCaption(metin);
}

// Waits for a closed preview's building thread, which may still read the report query.
void bekle(TCariRaporlar &raporlar)
{
    // All three layouts are waited on, not only the one about to run, because any of them may
    // still be reading the query that is reopened here.
    for (TCariRaporDuzeni d :
        { TCariRaporDuzeni::CariKart, TCariRaporDuzeni::CariListe, TCariRaporDuzeni::IrsaliyeListesi })
        raporlar.Rapor(d).WaitForRun();
}

void antetYaz(TBRDefinition &tanim, const QString &onek, const TProfil &profil)
{
    // Writes the three letterhead lines to labels named by the prefix plus 1 to 3; for example,
    // "Antet_Cari_0" gives "Antet_Cari_01", "Antet_Cari_02" and "Antet_Cari_03".
    const std::array<QString, 3> antet = CariAntetSatirlari(profil);
    for (size_t i = 0; i < antet.size(); ++i)
        etiketYaz(tanim, onek + QString::number(i + 1), antet[i]);
}

} // namespace

QString CariKartBasligi()
{
    return QStringLiteral("CARİ  HESAP  EKSTRESİ");
}

QString CariListeBasligi()
{
    return QStringLiteral("CARİ  İŞLEM  HAREKET  LİSTESİ");
}

TBandRep &CariKartiHazirla(TCariRaporlar &raporlar, int kisiNo, const QDate &tarih, const TProfil &profil,
    const std::array<QString, 3> &toplamlar)
{
    bekle(raporlar);
    pdb::Query &qry = raporlar.QryCariRapor();
    qry.close();
    // A statement reads in date order, the movements of a day in the order they were entered.
    qry.setSql(
        hareketBasi + QStringLiteral("KISI_NO = :KISI_NO\rAND TARIH <= :BASTAR\rORDER BY TARIH, ISLEM_NO"));
    qry.paramByName(QStringLiteral("KISI_NO")).setAsInteger(kisiNo);
    qry.paramByName(QStringLiteral("BASTAR")).setAsDate(tarih);
    qry.open();

    TBRDefinition &tanim = raporlar.Tanim(TCariRaporDuzeni::CariKart);
    antetYaz(tanim, QStringLiteral("Antet_Cari_0"), profil);
    etiketYaz(tanim, QStringLiteral("BRLCariKartBaslik"), CariKartBasligi());
    // The till (KasaKisiNo) gets the captions that match its reversed remainder, debit − credit.
    const std::array<QString, 3> basliklar = RaporBakiyeEtiketleri(kisiNo == KasaKisiNo);
    etiketYaz(tanim, QStringLiteral("BRLabel86"), basliklar[0]);
    etiketYaz(tanim, QStringLiteral("BRLabel87"), basliklar[1]);
    etiketYaz(tanim, QStringLiteral("BRLabel89"), basliklar[2]);
    // Trimmed so that leading or trailing spaces in the screen's balance texts do not reach the
    // labels.
    etiketYaz(tanim, QStringLiteral("BRLabTopAlacak"), toplamlar[0].trimmed());
    etiketYaz(tanim, QStringLiteral("BRLabTopBorc"), toplamlar[1].trimmed());
    etiketYaz(tanim, QStringLiteral("BRLabTopKalan"), toplamlar[2].trimmed());
    return raporlar.Rapor(TCariRaporDuzeni::CariKart);
}

TBandRep &CariListesiHazirla(TCariRaporlar &raporlar, const QDate &tarih, const TProfil &profil)
{
    bekle(raporlar);
    pdb::Query &qry = raporlar.QryCariRapor();
    qry.close();
    // Only the given day, newest key first; there is no account filter, so KISI_NO is not bound
    // here.
    qry.setSql(hareketBasi + QStringLiteral("TARIH = :BASTAR\rORDER BY ISLEM_NO DESC"));
    qry.paramByName(QStringLiteral("BASTAR")).setAsDate(tarih);
    qry.open();

    TBRDefinition &tanim = raporlar.Tanim(TCariRaporDuzeni::CariListe);
    antetYaz(tanim, QStringLiteral("Antet_Cari_2"), profil);
    etiketYaz(tanim, QStringLiteral("BRLabCariBaslik"), CariListeBasligi());
    return raporlar.Rapor(TCariRaporDuzeni::CariListe);
}
