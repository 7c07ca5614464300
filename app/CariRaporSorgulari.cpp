/*
 * Builds the daily reports window's choices, titles, letterheads and statements. CariRaporSorgusu
 * assembles one of eleven statements from shared heads and the date range, sets it on the given
 * query and binds the user's values through bagla. CariRaporDuzeni and CariRaporBasligi give the
 * layout and the title for the same report number, so a caller uses all three with one
 * TCariRaporKosulu. The caller opens the query afterwards.
 */
#include "app/CariRaporSorgulari.h"
#include "app/BelgeRaporlari.h"

#include "app/KisiArama.h"
#include "app/Profil.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"

namespace pdb = platform::db;

namespace
{

// The head of the account-movement reports: the movements with their account's identity.
const QString hareketBasi
    = QStringLiteral("SELECT * FROM KISI_HAREKET,\r"
                     "(SELECT KISI_NO AS KNO,TIPI,TC_KIMLIK_NO,ADI,SOYADI,\r"
                     "BABA_ADI,DOG_TARIHI,UNVANI,VERGI_DAIRESI,VERGI_NO,BIRIM_UCRETI FROM KISI) ALT\r"
                     "WHERE KISI_NO = ALT.KNO AND ");

// The head of the account statement: the columns its layout prints, no more (the statement
// runs at every look at an account; each column costs on every movement).
const QString ekstreBasi
    = QStringLiteral("SELECT TARIH,TURU,MIKTAR,UCRET,TUTAR,ACIKLAMA,\r"
                     "TC_KIMLIK_NO,ADI,SOYADI,BABA_ADI,DOG_TARIHI,UNVANI,VERGI_DAIRESI,VERGI_NO\r"
                     "FROM KISI_HAREKET,\r"
                     "(SELECT KISI_NO AS KNO,TC_KIMLIK_NO,ADI,SOYADI,BABA_ADI,DOG_TARIHI,UNVANI,\r"
                     "VERGI_DAIRESI,VERGI_NO FROM KISI) ALT\r"
                     "WHERE KISI_NO = ALT.KNO AND ");

// The head of the till reports, whose account list is narrowed by kind.
const QString kasaBasi = QStringLiteral("SELECT * FROM KISI_HAREKET,\r"
                                        "(SELECT KISI_NO AS KNO,TIPI,TC_KIMLIK_NO,ADI,SOYADI,\r"
                                        "BABA_ADI,DOG_TARIHI,UNVANI,VERGI_DAIRESI,VERGI_NO,\r"
                                        "BIRIM_UCRETI FROM KISI WHERE ");

// Every statement carries this range, so BASTAR and BITTAR are bound for every report; BETWEEN
// includes both end days.
const QString tarihAraligi = QStringLiteral("(TARIH BETWEEN :BASTAR AND :BITTAR)");

// The product-movement list with its account and product, on one status condition.
QString urunHareketListesi(const QString &kosul)
{
    // Joins product lines to their account and product through the KNO and UKODU aliases. `kosul`
    // is a fixed IRSALIYE or FATURA test. Rows come ordered by day, then by the IrsaliyeNoSirasi
    // expression, then by key.
    return QStringLiteral(
               "SELECT * FROM URUN_HAREKET,\r"
               "(SELECT KISI_NO AS KNO,UNVANI,ADI,SOYADI,\r"
               "VERGI_DAIRESI,VERGI_NO,ADRESI FROM KISI) ALT,\r"
               "(SELECT URUN_KODU AS UKODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,KDV_ORANI FROM URUN) URUN\r"
               "WHERE KISI_NO = ALT.KNO AND ")
        + kosul + QStringLiteral(" AND URUN_KODU = URUN.UKODU AND ") + tarihAraligi
        + QStringLiteral("\rORDER BY TARIH,") + IrsaliyeNoSirasi() + QStringLiteral(",ISLEM_NO");
}

// The debit/credit filter as a LIKE pattern: F followed by %.
QString turuDeseni(const TCariRaporKosulu &kosul)
{
    // Item 0 gives "Alacak%" and item 1 gives "Borç%". Any other item gives the empty filter plus
    // %, that is "%", which matches every TURU.
    return BorcAlacakFiltresi(kosul.borcAlacak) + u'%';
}

// The kind filter of report 10: the first 30 characters of the kind, then %; every kind
// for "Tümü" (or none chosen).
QString tipiDeseni(int kisiTipi)
{
    const QStringList tipler = KisiTipleri();
    // An item outside KisiTipleri's range gives "%", which matches every kind. An item inside the
    // range matches the kinds that start with the first 30 characters of that caption.
    if (kisiTipi < 0 || kisiTipi >= tipler.size())
        return QStringLiteral("%");
    return tipler.at(kisiTipi).left(30) + u'%';
}

QString kisaTarih(const QDate &tarih)
{
    return platform::text::dateToStr(tarih);
}

void bagla(pdb::Query &qry, const QString &ad, const QVariant &deger)
{
    pdb::Parameter &p = qry.paramByName(ad);
    // Chooses the binding by the QVariant's type: a QDate binds as a date, an int as an integer,
    // and anything else, such as the LIKE patterns and the plate, as a string.
    if (deger.typeId() == QMetaType::QDate)
        p.setAsDate(deger.toDate());
    else if (deger.typeId() == QMetaType::Int)
        p.setAsInteger(deger.toInt());
    else
        p.setAsString(deger.toString());
}

} // namespace

QStringList CariRaporSecenekleri()
{
    return { QStringLiteral("Cari Hesap Ekstresi"), QStringLiteral("Cari İşlem Hareketleri"),
        QStringLiteral("İrsaliyesi Yok Olanlar"), QStringLiteral("İrsaliyesi Var Olanlar"),
        QStringLiteral("Faturası Yok Olanlar"), QStringLiteral("Faturası Var Olanlar"),
        QStringLiteral("Kasaya Giren Para"), QStringLiteral("Kasadan Çıkan Para"),
        QStringLiteral("Üretimde Kullanılan Malzemeler Listesi"),
        QStringLiteral("Araç Bazında Dağıtılan Ürünler Listesi (Plaka Seçiniz)"),
        QStringLiteral("Aşağıdaki Listeye Göre Tüm Hareketler") };
}

QStringList BorcAlacakSecenekleri()
{
    return { QStringLiteral("Alacak"), QStringLiteral("Borç"), TumuSecenegi() };
}

QString BorcAlacakFiltresi(int item)
{
    // Item 2 ("Tümü") and any item outside 0..2 give the empty filter, which turuDeseni turns into
    // a match-all pattern.
    switch (item) {
    case 0:
        return QStringLiteral("Alacak");
    case 1:
        return QStringLiteral("Borç");
    default:
        return QString();
    }
}

TCariRaporDuzeni CariRaporDuzeni(int rapor)
{
    // Report 8 prints on the statement layout; reports 1, 6, 7, 9 and 10, and any unknown number,
    // fall through to the movement list.
    switch (rapor) {
    case crCariHesapEkstresi:
    case crUretimMalzemeleri:
        return TCariRaporDuzeni::CariKart;
    case crIrsaliyesiYok:
    case crIrsaliyesiVar:
    case crFaturasiYok:
    case crFaturasiVar:
        return TCariRaporDuzeni::IrsaliyeListesi;
    default:
        return TCariRaporDuzeni::CariListe;
    }
}

QString CariRaporBasligi(const TCariRaporKosulu &kosul)
{
    const QString s = kisaTarih(kosul.basTar);
    const QString e = kisaTarih(kosul.bitTar);
    // For example, start text S and end text E give "( S - E )". The till reports (6, 7) show only
    // the start date, although the whole range is bound.
    const QString aralik = QStringLiteral("( ") + s + QStringLiteral(" - ") + e + QStringLiteral(" )");
    switch (kosul.rapor) {
    case crCariHesapEkstresi:
        return QStringLiteral("CARİ  HESAP  EKSTRESİ  ") + aralik;
    case crCariIslemHareketleri:
    case crTumHareketler:
        return QStringLiteral("CARİ  İŞLEM  HAREKET  LİSTESİ  ") + aralik;
    case crIrsaliyesiYok:
        return s + QStringLiteral(" - ") + e + QStringLiteral(" Tarihleri Arası İRSALİYESİ Yok Olanlar");
    case crIrsaliyesiVar:
        return s + QStringLiteral(" - ") + e + QStringLiteral(" Tarihleri Arası İRSALİYESİ Var Olanlar");
    case crFaturasiYok:
        return s + QStringLiteral(" - ") + e + QStringLiteral(" Tarihleri Arası FATURASI Yok Olanlar");
    case crFaturasiVar:
        return s + QStringLiteral(" - ") + e + QStringLiteral(" Tarihleri Arası FATURASI Var Olanlar");
    case crKasayaGiren:
        return s + QStringLiteral(" Tarihinde ") + QStringLiteral("Kasaya Giren Para Hareketleri");
    case crKasadanCikan:
        return s + QStringLiteral(" Tarihinde ") + QStringLiteral("Kasadan Çıkan Para Hareketleri");
    case crUretimMalzemeleri:
        return QStringLiteral("Üretimde Kullanılan Malzemeler Listesi ") + aralik;
    case crAracDagitimListesi:
        return kosul.plakaNo + QStringLiteral(" Plakalı Aracın Ürün Dağıtım Listesi ") + aralik;
    // An unknown report number gives an empty title, matching the empty statement that
    // CariRaporSorgusu sets for it.
    default:
        return QString();
    }
}

void CariRaporSorgusu(pdb::Query &qry, const TCariRaporKosulu &kosul)
{
    QString sql;
    switch (kosul.rapor) {
    case crCariHesapEkstresi:
        // One account's movements in the range that match the debit/credit pattern, newest key
        // first, with only the columns that ekstreBasi selects.
        sql = ekstreBasi + QStringLiteral("KISI_NO = :KISI_NO\rAND ") + tarihAraligi
            + QStringLiteral(" AND TURU LIKE :TURU\rORDER BY ISLEM_NO DESC");
        break;
    case crCariIslemHareketleri:
        sql = hareketBasi + QStringLiteral("TURU LIKE :TURU\rAND ") + tarihAraligi
            + QStringLiteral("\rORDER BY ISLEM_NO DESC");
        break;
    case crIrsaliyesiYok:
        sql = urunHareketListesi(QStringLiteral("IRSALIYE = 'Yok'"));
        break;
    case crIrsaliyesiVar:
        sql = urunHareketListesi(QStringLiteral("IRSALIYE = 'Var'"));
        break;
    case crFaturasiYok:
        sql = urunHareketListesi(QStringLiteral("FATURA = 'Yok'"));
        break;
    case crFaturasiVar:
        sql = urunHareketListesi(QStringLiteral("FATURA = 'Var'"));
        break;
    case crKasayaGiren:
        // kasaBasi leaves the KISI subquery open after WHERE; this case closes it with ") ALT"
        // after its kind condition. Incoming money means the credit movements of accounts whose
        // kind starts with "Alıcı, Müşteri, Bayi".
        sql = kasaBasi
            + QStringLiteral("TIPI LIKE 'Alıcı, Müşteri, Bayi%') ALT\r"
                             "WHERE KISI_NO = ALT.KNO AND TURU = 'Alacak'\rAND ")
            + tarihAraligi + QStringLiteral(" ORDER BY ISLEM_NO");
        break;
    case crKasadanCikan:
        // Outgoing money means the debit movements of accounts whose kind contains "Personel" or
        // starts with "Satıcı, Toptancı, Tedarikçi". The OR is wrapped in its own parentheses
        // before ") ALT" closes the subquery.
        sql = kasaBasi
            + QStringLiteral("(TIPI LIKE '%Personel%'\r"
                             "OR TIPI LIKE 'Satıcı, Toptancı, Tedarikçi%')) ALT\r"
                             "WHERE KISI_NO = ALT.KNO AND TURU = 'Borç'\rAND ")
            + tarihAraligi + QStringLiteral(" ORDER BY ISLEM_NO");
        break;
    case crUretimMalzemeleri:
        // Credit movements in the range for accounts whose kind starts with "Satıcı, Toptancı,
        // Tedarikçi", selected through an IN subquery on KISI.
        sql = hareketBasi
            + QStringLiteral("KISI_NO IN\r"
                             "(SELECT KISI_NO FROM KISI WHERE TIPI LIKE 'Satıcı, Toptancı, Tedarikçi%')\r"
                             "AND ")
            + tarihAraligi + QStringLiteral(" AND TURU LIKE 'Alacak'\rORDER BY ISLEM_NO DESC");
        break;
    case crAracDagitimListesi:
        // Debit movements in the range for every account that had a product line with this plate
        // in the same range. The inner range uses its own parameter names, ILKTAR and SONTAR,
        // which are bound to the same dates.
        sql = hareketBasi + tarihAraligi
            + QStringLiteral("\rAND KISI_NO IN(SELECT KISI_NO FROM URUN_HAREKET WHERE PLAKA_NO = :PLAKA_NO "
                             "AND (TARIH BETWEEN :ILKTAR AND :SONTAR))\r"
                             "AND TURU = 'Borç' ORDER BY ISLEM_NO DESC");
        break;
    case crTumHareketler:
        sql = hareketBasi + QStringLiteral("TURU LIKE :TURU\rAND ") + tarihAraligi
            + QStringLiteral("\rAND TIPI LIKE :TIPI\rORDER BY ISLEM_NO DESC");
        break;
    default:
        sql.clear();
        break;
    }

    // The query is closed and given the new text even for an unknown report; with an empty
    // statement, nothing is bound.
    qry.close();
    qry.setSql(sql);
    if (sql.isEmpty())
        return;
    bagla(qry, QStringLiteral("BASTAR"), kosul.basTar);
    bagla(qry, QStringLiteral("BITTAR"), kosul.bitTar);
    // Only the parameters that each statement contains are bound by name; reports 2 to 8 need only
    // the range.
    switch (kosul.rapor) {
    case crCariHesapEkstresi:
        bagla(qry, QStringLiteral("KISI_NO"), kosul.kisiNo);
        bagla(qry, QStringLiteral("TURU"), turuDeseni(kosul));
        break;
    case crCariIslemHareketleri:
        bagla(qry, QStringLiteral("TURU"), turuDeseni(kosul));
        break;
    case crAracDagitimListesi:
        bagla(qry, QStringLiteral("PLAKA_NO"), kosul.plakaNo);
        bagla(qry, QStringLiteral("ILKTAR"), kosul.basTar);
        bagla(qry, QStringLiteral("SONTAR"), kosul.bitTar);
        break;
    case crTumHareketler:
        bagla(qry, QStringLiteral("TURU"), turuDeseni(kosul));
        bagla(qry, QStringLiteral("TIPI"), tipiDeseni(kosul.kisiTipi));
        break;
    default:
        break;
    }
}

std::array<QString, 3> CariAntetSatirlari(const TProfil &profil)
{
    return { profil.FirmaAdi, profil.Adres, profil.Ilce + QStringLiteral(" - ") + profil.Il };
}

std::array<QString, 3> IrsaliyeAntetSatirlari(const TProfil &profil)
{
    return { profil.FirmaAdi,
        QStringLiteral("V.D. ") + profil.VergiDairesi + QStringLiteral(" - V.NO ") + profil.VergiNo,
        profil.Adres + u' ' + profil.Ilce + u'-' + profil.Il };
}

int RaporKisiNo(const QString &etiket)
{
    bool ok = false;
    // Surrounding spaces are ignored. "000" converts to 0, and text that is not a number,
    // including empty text, also gives 0.
    const int no = etiket.trimmed().toInt(&ok);
    return ok ? no : 0;
}
