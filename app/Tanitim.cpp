/*
 * Holds the logic of the master-data screens apart from their widgets. The coded-value lists are
 * built as new string lists on each call. The own-row creators first test for an empty table
 * through satirVar on one query and take the key on the other. Only then do they append, fill and
 * post through satirEkle, which cancels the row on any failure. The delete decisions test key 1
 * and the firm name before any query runs, and satirVar leaves every query it uses closed, so one
 * scratch query can serve several calls in a row.
 */
#include "app/Tanitim.h"

#include "app/Anahtar.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace
{

using platform::db::DataSet;
using platform::db::Query;

// True when `sql` (with its one parameter, if any) returns a row.
bool satirVar(Query &qry, const QString &sql, const QVariantList &degerler = {})
{
    // Closing first lets a query still open from an earlier statement take new SQL.
    qry.close();
    qry.setSql(sql);
    // Values bind by position: degerler[0] goes to the first parameter whatever its name, so the
    // SQL needs at least as many parameters as values; an empty list binds none.
    for (int i = 0; i < degerler.size(); ++i)
        qry.parameters()[i].setValue(degerler[i]);
    qry.open();
    // Emptiness is read while the query is still open, before it is closed again.
    const bool var = !qry.isEmpty();
    // Closing afterwards frees the caller's scratch query for its next statement.
    qry.close();
    return var;
}

// An empty name is no firm's name: without a profile, untitled rows stay deletable.
bool firmaAdiMi(const QString &ad, const TProfil &profil)
{
    return !profil.FirmaAdi.isEmpty() && ad == profil.FirmaAdi;
}

bool yaziliyor(const DataSet &tbl)
{
    // Browse and every other state count as not writing.
    return tbl.state() == DataSet::State::Insert || tbl.state() == DataSet::State::Edit;
}

// Appends a row, lets `doldur` fill it and posts it; the row is dropped when that fails.
template <typename Doldur> void satirEkle(DataSet &tbl, Doldur &&doldur)
{
    // The new row keeps the table in Insert state until it is posted or cancelled.
    tbl.append();
    try {
        doldur();
        // A refused post is turned into a DbError, so a refused post and a throwing fill reach the
        // caller the same way.
        if (!tbl.post())
            throw platform::db::DbError(QStringLiteral("Kayıt yazılamadı."));
    } catch (...) {
        // Cancelling drops the half-filled row so the table does not stay in Insert state; the
        // bare rethrow keeps the original exception type.
        tbl.cancel();
        throw;
    }
}

void yaz(DataSet &tbl, const char *alan, const QVariant &deger)
{
    // The field names passed here are ASCII literals, so the Latin-1 conversion keeps them as
    // written.
    tbl.fieldByName(QString::fromLatin1(alan)).setValue(deger);
}

} // namespace

QStringList SosyalGuvenlikKurumlari()
{
    return { QStringLiteral("S.S.K."), QStringLiteral("BAĞKUR"), QStringLiteral("EMEKLİ SANDIĞI"),
        QStringLiteral("ÖZEL SİGORTA"), QStringLiteral("EMEKLİ"), QStringLiteral("DİĞER") };
}

QStringList Bankalar()
{
    return { QStringLiteral("YOK"), QStringLiteral("AKBANK"), QStringLiteral("İŞ BANKASI"),
        QStringLiteral("VAKIFBANK"), QStringLiteral("ZİRAAT BANKASI"), QStringLiteral("HALK BANKASI"),
        QStringLiteral("GARANTİ BANKASI"), QStringLiteral("YAPI KREDİ BANKASI"), QStringLiteral("ŞEKERBANK"),
        QStringLiteral("OYAKBANK"), QStringLiteral("DENİZBANK"), QStringLiteral("KOÇBANK"),
        QStringLiteral("FAMILY FİNANS"), QStringLiteral("ANADOLU FİNANS") };
}

QStringList UcretBirimleri()
{
    return { QStringLiteral("İSKONTO ORANI"), QStringLiteral("İNDİRİM TUTARI"), QStringLiteral("SAAT ÜCRETİ"),
        QStringLiteral("GÜNLÜK YEVMİYE"), QStringLiteral("HAFTALIK YEVMİYE"), QStringLiteral("AYLIK MAAŞ"),
        QStringLiteral("YILLIK ÖDEME"), QStringLiteral("İKRAMİYE PRİMİ"), QStringLiteral("KOMİSYON PRİMİ"),
        QStringLiteral("ALT LİMİT"), QStringLiteral("ÜST LİMİT"), QStringLiteral("DİĞER") };
}

QStringList UrunBirimleri()
{
    return { QStringLiteral("ADET"), QStringLiteral("KİLO"), QStringLiteral("ÇUVAL"), QStringLiteral("GRAM"),
        QStringLiteral("TORBA"), QStringLiteral("KOLİ"), QStringLiteral("PAKET"), QStringLiteral("METRE"),
        QStringLiteral("LİTRE"), QStringLiteral("DUZİNE"), QStringLiteral("POŞET"), QStringLiteral("ŞİŞE"),
        QStringLiteral("DİĞER") };
}

QStringList UrunTuruBasliklari()
{
    return { QStringLiteral("Üretilen ve Satılan Ürün"), QStringLiteral("Üretim Hammaddesi ve Malzemesi") };
}

QStringList UrunTuruDegerleri()
{
    return { QStringLiteral("Cikti"), QStringLiteral("Girdi") };
}

QString KasaTipi()
{
    return QStringLiteral("Kendisi");
}

QString KendiFirinYetkilisi()
{
    return QStringLiteral("YETKİLİ KİŞİ");
}

bool KasaHesabiniOlustur(Query &qryDegisken, Query &sqlTemp, DataSet &tbl, const TProfil &profil)
{
    // Any row at all blocks creation, so the cash row is made only on an empty KISI table; false
    // tells the caller nothing was appended.
    if (satirVar(qryDegisken, QStringLiteral("SELECT KISI_NO FROM KISI")))
        return false;
    // The key is taken before the append, so a failure here leaves the table unchanged.
    const int no = PKeySonNoyuGetir(sqlTemp, QStringLiteral("KISI"), QStringLiteral("KISI_NO"));
    satirEkle(tbl, [&] {
        yaz(tbl, "KISI_NO", no);
        yaz(tbl, "TIPI", KasaTipi());
        yaz(tbl, "ADI", QStringLiteral("KENDİ FIRINIMIZ"));
        yaz(tbl, "SOYADI", QStringLiteral("100-KASA HESABI"));
        yaz(tbl, "UNVANI", profil.FirmaAdi);
        // The tax number fills both the identity-number field and the tax-number field.
        yaz(tbl, "TC_KIMLIK_NO", profil.VergiNo);
        yaz(tbl, "VERGI_NO", profil.VergiNo);
        yaz(tbl, "VERGI_DAIRESI", profil.VergiDairesi);
        // The address joins Adres, a space, Ilce, a hyphen and Il: Adres "Cad. 5", Ilce "Merkez",
        // Il "Konya" gives "Cad. 5 Merkez-Konya".
        yaz(tbl, "ADRESI", profil.Adres + u' ' + profil.Ilce + u'-' + profil.Il);
    });
    return true;
}

bool KendiFiriniOlustur(Query &qryDegisken, Query &sqlTemp, DataSet &tbl, const TProfil &profil)
{
    if (satirVar(qryDegisken, QStringLiteral("SELECT FIRIN_NO FROM FIRIN")))
        return false;
    const int no = PKeySonNoyuGetir(sqlTemp, QStringLiteral("FIRIN"), QStringLiteral("FIRIN_NO"));
    satirEkle(tbl, [&] {
        yaz(tbl, "FIRIN_NO", no);
        yaz(tbl, "FIRIN_ADI", profil.FirmaAdi);
        yaz(tbl, "YETKILI", KendiFirinYetkilisi());
        yaz(tbl, "VERGI_DAIRESI", profil.VergiDairesi);
        yaz(tbl, "VERGI_NO", profil.VergiNo);
        // The separators differ from the cash row: two spaces, then " - ", so the same parts give
        // "Cad. 5  Merkez - Konya".
        yaz(tbl, "ADRESI",
            profil.Adres + QStringLiteral("  ") + profil.Ilce + QStringLiteral(" - ") + profil.Il);
    });
    return true;
}

TSilmeKarari KisiSilmeKarari(Query &sqlTemp, const DataSet &tbl, const TProfil &profil)
{
    const int no = tbl.fieldByName(QStringLiteral("KISI_NO")).asInteger();
    // Key 1 and the firm's title are tested first, so no query runs for the installation's own
    // row.
    if (no == 1 || firmaAdiMi(tbl.fieldByName(QStringLiteral("UNVANI")).asString(), profil))
        return TSilmeKarari::KendiSatiri;
    // The || short-circuits: URUN_HAREKET is queried only when KISI_HAREKET has no row for the
    // key.
    if (satirVar(sqlTemp, QStringLiteral("SELECT KISI_NO FROM KISI_HAREKET WHERE KISI_NO = :KISI_NO"), { no })
        || satirVar(
            sqlTemp, QStringLiteral("SELECT KISI_NO FROM URUN_HAREKET WHERE KISI_NO = :KISI_NO"), { no }))
        return TSilmeKarari::HareketVar;
    return TSilmeKarari::Silinebilir;
}

QString KisiSilinemezBasligi()
{
    return QStringLiteral("Silinemez");
}

QString KisiSilinemezMetni()
{
    return QStringLiteral("Lütfen Dikkat! Seçili Olan Cari Hesap Hareket Gördüğünden Dolayı Silinemez. "
                          "Önce Cari Hesap Hareketlerinin Silinmesi Gerekmektedir.");
}

TSilmeKarari FirinSilmeKarari(const DataSet &tbl, const TProfil &profil)
{
    // Unlike accounts, no movement table is queried, so any other bakery is deletable.
    if (tbl.fieldByName(QStringLiteral("FIRIN_NO")).asInteger() == 1
        || firmaAdiMi(tbl.fieldByName(QStringLiteral("FIRIN_ADI")).asString(), profil))
        return TSilmeKarari::KendiSatiri;
    return TSilmeKarari::Silinebilir;
}

bool UrunHareketGordu(Query &sqlTemp, int urunKodu)
{
    return satirVar(sqlTemp,
        QStringLiteral("SELECT URUN_KODU FROM URUN_HAREKET\nWHERE URUN_KODU = :URUN_KODU"), { urunKodu });
}

QString UrunKayitSayisiMetni(int sayi)
{
    // The two spaces after "=" are part of the text: 12 gives "Listelenen Toplam Ürün Sayısı =
    // 12".
    return QStringLiteral("Listelenen Toplam Ürün Sayısı =  ") + QString::number(sayi);
}

bool OzelFiyatEksik(const DataSet &tbl)
{
    // Only a null value counts as missing; a stored price of 0 passes.
    return tbl.fieldByName(QStringLiteral("OZEL_FIYAT")).isNull();
}

bool UnvanBossaDoldur(DataSet &tbl, const QString &tipBasligi)
{
    // Outside Insert and Edit the field is left alone and false is returned.
    if (!yaziliyor(tbl))
        return false;
    platform::db::Field &unvan = tbl.fieldByName(QStringLiteral("UNVANI"));
    // A title of only spaces is not empty, so it is kept.
    if (!unvan.asString().isEmpty())
        return false;
    unvan.setAsString(tipBasligi);
    return true;
}

void AlanlariKapatAc(DataSet &tbl, const QString &mod)
{
    KolonKapatAc(tbl, mod);
    // Read-only flags are no data-set event: bound controls are told to look again.
    tbl.disableControls();
    tbl.enableControls();
}

void NavigatorSonrasi(
    TNavigatorIslemi islem, DataSet &tbl, Query &sqlTemp, const QString &tablo, const QString &kolon)
{
    // Diger covers every action except insert and edit, such as post, cancel and delete; it
    // returns before any key is written.
    if (islem == TNavigatorIslemi::Diger) {
        AlanlariKapatAc(tbl, QStringLiteral("Kapat"));
        return;
    }
    AlanlariKapatAc(tbl, QStringLiteral("Ac"));
    // The key is written only when the table is still in Insert state after the action, so a
    // refused insert leaves the current row untouched; an edited row keeps its key.
    if (islem == TNavigatorIslemi::Ekle && tbl.state() == DataSet::State::Insert)
        tbl.fieldByName(kolon).setAsInteger(PKeySonNoyuGetir(sqlTemp, tablo, kolon));
}
