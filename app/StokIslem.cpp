/*
 * Wraps the stock screen's database work and texts so the form only handles widgets. Every
 * statement goes through `hazirla`, which binds values to the caller's query by position. List
 * functions leave their query open for the grid. Lookups read their rows and close the query.
 * `StokHareketiKaydet` and `StokSatiriSil` run inside a `pdb::Transaction` and finish through
 * `commitOrAsk`. The remaining functions build fixed message and label texts.
 */
#include "app/StokIslem.h"

#include "app/Anahtar.h"
#include "app/FiyatIslemleri.h"
#include "app/Rutinler.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"

namespace pdb = platform::db;
namespace ptx = platform::text;

namespace {

// Closes the query, sets the new SQL and puts value i into the query's i-th parameter. The list
// must follow the order of the parameters, and an entry left out shifts every value after it.
void hazirla(pdb::Query &qry, const QString &sql, const QVariantList &values)
{
    qry.close();
    qry.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        qry.parameters()[i].setValue(values.at(i));
}

// Used for INSERT and DELETE, which return no rows.
void calistir(pdb::Query &qry, const QString &sql, const QVariantList &values)
{
    hazirla(qry, sql, values);
    qry.execSql();
}

// Used for SELECT. The query stays open, and the caller reads it and closes it, or hands it to a
// grid.
void ac(pdb::Query &qry, const QString &sql, const QVariantList &values)
{
    hazirla(qry, sql, values);
    qry.open();
}

}  // namespace

QStringList StokTurleri()
{
    return {QStringLiteral("Üretilen ve Satılan Ürün"), QStringLiteral("Üretim Hammaddesi ve Malzemesi")};
}

QString StokTuruKodu(int stokTuru)
{
    // Any value other than stGirdi, including an out-of-range one, gives "Cikti".
    return stokTuru == stGirdi ? QStringLiteral("Girdi") : QStringLiteral("Cikti");
}

QString TumuUrunler() { return QStringLiteral("TÜMÜ"); }

QList<TStokUrunu> StokUrunListesi(pdb::Query &qry, int stokTuru)
{
    QList<TStokUrunu> liste;
    // The kind is bound as its code text, so only products of that kind come back, sorted by name.
    ac(qry, QStringLiteral("SELECT * FROM URUN WHERE TURU = :TURU ORDER BY URUN_ADI"), {StokTuruKodu(stokTuru)});
    // Column names in the order of `fiyatlar` indexes 0 to 3. This matches "1.Fiyat" to "4.Fiyat"
    // in StokFiyatSecenekleri.
    const char *alanlar[] = {"BIRIM_FIYATI", "TEZGAH_FIYATI", "BAYI_FIYATI", "OZEL_FIYAT"};
    for (qry.first(); !qry.eof(); qry.next()) {
        TStokUrunu u;
        // Every row read is an existing product, so each entry is marked as found.
        u.urun.bulundu = true;
        u.urun.urunKodu = qry.fieldByName(QStringLiteral("URUN_KODU")).asInteger();
        u.urun.urunAdi = qry.fieldByName(QStringLiteral("URUN_ADI")).asString();
        u.urun.birimi = qry.fieldByName(QStringLiteral("BIRIMI")).asString();
        for (int i = 0; i < 4; ++i)
            u.urun.fiyatlar[i] = qry.fieldByName(QLatin1String(alanlar[i])).asFloat();
        u.kdvOrani = qry.fieldByName(QStringLiteral("KDV_ORANI")).asInteger();
        liste.append(u);
    }
    // Closed after reading, so the caller gets the query back free for its next statement.
    qry.close();
    return liste;
}

QStringList StokFiyatSecenekleri()
{
    return {QStringLiteral("1.Fiyat"), QStringLiteral("2.Fiyat"), QStringLiteral("3.Fiyat"), QStringLiteral("4.Fiyat")};
}

double StokBirimFiyati(const TUrunBilgisi &urun, int fiyatIndeksi)
{
    // An index outside 0 to 3 gives a price of 0 instead of reading outside the four-entry array.
    if (fiyatIndeksi < 0 || fiyatIndeksi > 3)
        return 0;
    return KurusYuvarla(urun.fiyatlar[static_cast<size_t>(fiyatIndeksi)]);
}

// The product is formed as a double and then rounded to kuruş once, with halves away from zero
// (KurusYuvarla).
double StokTutari(double miktar, double birimFiyat) { return KurusYuvarla(miktar * birimFiyat); }

QString StokTutarMetni(double tutar)
{
    return QStringLiteral("Tutarı :  ") + ptx::format(u"%12.2N", {tutar}) + QStringLiteral(" Ytl");
}

QString StokSifirTutarMetni() { return QStringLiteral("0,00 Ytl"); }

void StokDurumuListele(pdb::Query &qry, int stokTuru, int urunKodu, const QDate &bas, const QDate &bit)
{
    // The product filter is bound, never written into the text; ties on a day keep the
    // newest line first so that the list and its printout read the same every time.
    QString sql = QStringLiteral(
        "SELECT * FROM URUN_HAREKET UH,\r(SELECT URUN_KODU AS UKODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,\r"
        "TEZGAH_FIYATI,BAYI_FIYATI,OZEL_FIYAT,KDV_ORANI FROM URUN\rWHERE TURU = :TURU");
    if (urunKodu > 0)
        sql += QStringLiteral(" AND URUN_KODU = :URUN_KODU");
    // BETWEEN includes both the first and the last day.
    sql += QStringLiteral(") URUN\rWHERE (UH.URUN_KODU = URUN.UKODU) \rAND (UH.TARIH BETWEEN :BASTAR AND :BITTAR)");
    // Values follow the placeholders in the text: TURU, then URUN_KODU only when its clause was
    // added, then BASTAR and BITTAR. Both `if` blocks must test the same condition, or the dates
    // would land on the wrong parameters.
    QVariantList degerler{StokTuruKodu(stokTuru)};
    if (urunKodu > 0)
        degerler.append(urunKodu);
    degerler << bas << bit;
    sql += QStringLiteral("\rORDER BY UH.TARIH DESC, UH.ISLEM_NO DESC");
    ac(qry, sql, degerler);
}

QList<pdb::DataSetModel::Column> StokDurumuKolonlari()
{
    // The printed list's captions where it has the column, readable ones for the rest.
    const struct
    {
        const char *alan;
        const char16_t *baslik;
    } kolonlar[] = {
        {"ISLEM_NO", u"İşlem No"},         {"KISI_NO", u"Cari No"},
        {"TARIH", u"Tarih"},               {"URUN_KODU", u"Ürün Kodu"},
        {"URUN_ADI", u"Ürün Adı"},         {"MIKTARI", u"Miktarı"},
        {"BIRIMI", u"Birimi"},             {"FIYATI", u"Fiyatı"},
        {"TUTARI", u"Tutarı"},             {"TURU", u"Har.Türü"},
        {"KH_ISLEM_NO", u"Cari İşlem No"}, {"IRSALIYE", u"İrsaliye"},
        {"FATURA", u"Fatura"},             {"IRSALIYE_NO", u"İrsaliye No"},
        {"PLAKA_NO", u"Plaka No"},         {"BIRIM_FIYATI", u"Birim Fiyatı"},
        {"TEZGAH_FIYATI", u"Tezgah Fiyatı"}, {"BAYI_FIYATI", u"Bayi Fiyatı"},
        {"OZEL_FIYAT", u"Özel Fiyat"},     {"KDV_ORANI", u"Kdv"},
    };
    QList<pdb::DataSetModel::Column> sonuc;
    // Columns in table order, each field name paired with its caption, which is converted from a
    // UTF-16 literal.
    for (const auto &k : kolonlar)
        sonuc.append({QLatin1String(k.alan), QString::fromUtf16(k.baslik), false});
    return sonuc;
}

TStokToplamlari StokToplamlari(pdb::DataSet &liste)
{
    TStokToplamlari t;
    // A closed or inactive list gives zero totals and a count of 0.
    if (!liste.isActive())
        return t;
    // The two fields are looked up once, and each row's value is then read by row and field index.
    const pdb::Field &miktar = liste.fieldByName(QStringLiteral("MIKTARI"));
    const pdb::Field &tutar = liste.fieldByName(QStringLiteral("TUTARI"));
    for (int i = 0; i < liste.recordCount(); ++i) {
        t.miktar += liste.valueAt(i, miktar.index()).toDouble();
        t.tutar += liste.valueAt(i, tutar.index()).toDouble();
    }
    // The sums are rounded once at the end, not row by row.
    t.miktar = KurusYuvarla(t.miktar);
    t.tutar = KurusYuvarla(t.tutar);
    t.kayitSayisi = liste.recordCount();
    return t;
}

QString ToplamMiktarMetni(double miktar)
{
    // The total quantity is shown with no decimals in 10 characters.
    return QStringLiteral(" Toplam Miktar :") + ptx::format(u"%10.0N", {miktar}) + u' ';
}

QString ToplamTutarMetni(double tutar)
{
    return QStringLiteral(" Toplam Tutar :") + ptx::format(u"%12.2N", {tutar}) + u' ';
}

QString ListelenenMetni(int kayitSayisi)
{
    return QStringLiteral(" Listelenen :  ") + QString::number(kayitSayisi) + u' ';
}

QDate CalismaYilinaCek(const QDate &tarih, int calismaYili)
{
    // Clamps the date into the working year. A day before the year gives the year's first day, a
    // day after it gives the year's last day, and a day inside the year is returned as it is.
    const QDate ilk(calismaYili, 1, 1);
    const QDate son(calismaYili, 12, 31);
    if (tarih < ilk)
        return ilk;
    if (tarih > son)
        return son;
    return tarih;
}

TStokEksik StokGirdisiEksik(int urunKodu, const QString &miktarMetni)
{
    // `urun` is true here, so the screen sends focus to the product list.
    if (urunKodu <= 0)
        return {QStringLiteral("Ürün Seçilmemiş"),
                QStringLiteral("Lütfen Dikkat! Ürün Seçimi Yapılmamış. Lütfen Ürün Listesinden Ürün Seçimi Yapınız."),
                true};
    const QString m = miktarMetni.trimmed();
    bool sayi = false;
    const int miktar = m.toInt(&sayi);
    // Empty text, or text that reads as the integer zero ("0", " 000 "), means no quantity.
    if (m.isEmpty() || (sayi && miktar == 0))
        return {QStringLiteral("Ürün Miktarı Girilmemiş"),
                QStringLiteral("Lütfen Dikkat! Ürün Miktarı Girilmemiş. Lütfen Ürün Miktarını Giriniz."), false};
    return {};
}

int StokHareketiKaydet(pdb::Query &sqlTemp, const TStokGirdisi &girdi, const std::optional<TStokCariHareketi> &cari)
{
    pdb::Transaction islem(sqlTemp.connection());
    // Stays 0 when no account movement is booked, and that 0 is what KH_ISLEM_NO receives.
    int l = 0;
    // The account movement is written first so that its key `l` exists before the stock line that
    // points to it.
    if (cari) {
        l = PKeySonNoyuGetir(sqlTemp, QStringLiteral("KISI_HAREKET"), QStringLiteral("ISLEM_NO"));
        // The movement takes the line's date, account, quantity, unit price (as UCRET) and amount.
        // Its kind is "Borç" or "Alacak", and its note is cut to AciklamaUzunlugu.
        calistir(sqlTemp,
                 QStringLiteral("INSERT INTO KISI_HAREKET(ISLEM_NO,TARIH,TURU,KISI_NO,MIKTAR,UCRET,TUTAR,ACIKLAMA)\r"
                                "VALUES(:ISLEM_NO,:TARIH,:TURU,:KISI_NO,:MIKTAR,:UCRET,:TUTAR,\r:ACIKLAMA)"),
                 {l, girdi.tarih, cari->borc ? QStringLiteral("Borç") : QStringLiteral("Alacak"), girdi.kisiNo,
                  girdi.miktar, girdi.birimFiyat, girdi.tutar, cari->aciklama.left(AciklamaUzunlugu)});
    }
    // The line's key is fetched after the movement insert, within the same transaction.
    const int k = PKeySonNoyuGetir(sqlTemp, QStringLiteral("URUN_HAREKET"), QStringLiteral("ISLEM_NO"));
    calistir(sqlTemp,
             QStringLiteral("INSERT INTO URUN_HAREKET(ISLEM_NO,KISI_NO,TARIH,URUN_KODU,FIYATI,MIKTARI,TUTARI,\r"
                            "TURU,KH_ISLEM_NO,IRSALIYE,FATURA,IRSALIYE_NO,PLAKA_NO)\r"
                            "VALUES(:ISLEM_NO,:KISI_NO,:TARIH,:URUN_KODU,:FIYATI,:MIKTARI,\r"
                            ":TUTARI,:TURU,:KH_ISLEM_NO,'Yok','Yok',null,null)"),
             {k, girdi.kisiNo, girdi.tarih, girdi.urunKodu, girdi.birimFiyat, girdi.miktar, girdi.tutar,
              StokTuruKodu(girdi.stokTuru), l});
    // When the COMMIT's outcome cannot be learned, the unknown-outcome error is thrown again as
    // TBelirsizStokKaydi. It carries a copy of the error plus the line key `k`, so the caller can
    // later ask StokHareketiKayitli.
    try {
        islem.commitOrAsk(
            QStringLiteral("Lütfen Dikkat! Kayıt sırasında veritabanı sunucusuyla bağlantı koptu; stok "
                           "hareketi kaydedilmedi. Bilgiler ekranda duruyor; yeniden kaydedebilirsiniz."),
            QStringLiteral("Lütfen Dikkat! Kayıt sırasında veritabanı sunucusuyla bağlantı koptu ve "
                           "henüz kurulamadı; stok hareketinin kaydedilip kaydedilmediği bilinmiyor. "
                           "Sunucu çalışınca Kaydet'e yeniden basın: önce kaydın yapılıp yapılmadığına "
                           "bakılır, yapılmışsa ikinci kez yazılmaz."));
    } catch (const pdb::OutcomeUnknown &e) {
        throw TBelirsizStokKaydi(e, k);
    }
    return k;
}

bool StokHareketiKayitli(pdb::Query &sqlTemp, const pdb::TransactionMark &islem)
{
    // Decided by IslemKaydedildi from the transaction's mark, not by looking up the line's key.
    return IslemKaydedildi(sqlTemp, islem);
}

QString CariHesapSorusuBasligi() { return QStringLiteral("Cari Hesap Tipi Seçiniz"); }

QString CariHesapSorusuMetni(const QString &hesapMetni)
{
    return QStringLiteral("Lütfen Dikkat! Bu İşlem Sonucunda  ") + u'"' + hesapMetni + u'"'
           + QStringLiteral("  Cari Hesabına BORÇ Kaydı Yapmak İstiyorsanız EVET i, ")
           + QStringLiteral("ALACAK Kaydı Yapmak İstiyorsanız HAYIR ı, Hiç Bir Cari Hesap Kaydı Yapmak İstemiyorsanız ")
           + QStringLiteral("VAZGEÇ i tıklayınız.");
}

QString StokCariAciklamasi(int miktar, const QString &birimi, const QString &urunAdi, double tutar)
{
    // The whole text is cut to AciklamaUzunlugu, so a long product name pushes the amount off the
    // end.
    return (QString::number(miktar) + u' ' + birimi + u' ' + urunAdi + QStringLiteral(" Verildi.(")
            + ptx::floatToStr(tutar) + QStringLiteral(" Ytl)"))
        .left(AciklamaUzunlugu);
}

QString CariHareketBilgiBasligi() { return QStringLiteral("Cari Hesap Hareketi"); }

QString CariHareketBilgiMetni()
{
    return QStringLiteral("Lütfen Dikkat! Bu İşlem Sonucunda Gerçekleşen Cari Hesap Kaydını, Cari Hesap "
                          "Hareketleri Bölümünden Kontrol Edebilirsiniz...");
}

QString StokHesapMetni(const TCariHesapBilgisi &h)
{
    // Parts are joined with fixed separators, so an empty part leaves its separators in place.
    return h.unvani + u' ' + h.adi + u' ' + h.soyadi + QStringLiteral(" - ") + h.tcKimlikNo + QStringLiteral(" - (")
           + h.babaAdi + QStringLiteral(" - ") + h.dogTarihi + u')';
}

TStokSilmeSonucu StokSatiriSil(pdb::Query &sqlTemp, int islemNo)
{
    pdb::Transaction islem(sqlTemp.connection());
    // The read and the delete run in one transaction, so the KH_ISLEM_NO check and the DELETE see
    // the same row.
    ac(sqlTemp, QStringLiteral("SELECT KH_ISLEM_NO FROM URUN_HAREKET\rWHERE ISLEM_NO = :ISLEM_NO"), {islemNo});
    // No row with that key: the query is closed and Yok returned without a commit.
    if (sqlTemp.isEmpty()) {
        sqlTemp.close();
        return TStokSilmeSonucu::Yok;
    }
    // The line of an account movement goes only with that movement (on the movement screen).
    const pdb::Field &kh = sqlTemp.fieldByName(QStringLiteral("KH_ISLEM_NO"));
    // A null or 0 KH_ISLEM_NO means the line was saved without an account movement.
    const bool cariHareketi = !kh.isNull() && kh.asInteger() != 0;
    // Closed before either return, because the same query then runs the DELETE.
    sqlTemp.close();
    if (cariHareketi)
        return TStokSilmeSonucu::CariHareketiVar;
    calistir(sqlTemp, QStringLiteral("DELETE FROM URUN_HAREKET\rWHERE ISLEM_NO = :ISLEM_NO"), {islemNo});
    islem.commitOrAsk(
        QStringLiteral("Lütfen Dikkat! Silme sırasında veritabanı sunucusuyla bağlantı koptu; stok "
                       "hareketi silinmedi. Yeniden silebilirsiniz."),
        QStringLiteral("Lütfen Dikkat! Silme sırasında veritabanı sunucusuyla bağlantı koptu ve henüz "
                       "kurulamadı; stok hareketinin silinip silinmediği bilinmiyor. Sunucu çalışınca "
                       "listeye bakınız."));
    return TStokSilmeSonucu::Silindi;
}

QString StokSilmeSorusuBasligi() { return QStringLiteral("Silme Öncesi Onay Sorgusu"); }
QString StokSilmeSorusuMetni() { return QStringLiteral("Lütfen Dikkat! Seçili Kayıt Silinecektir. Emin misiniz?"); }
QString CariHareketiVarBasligi() { return QStringLiteral("Hata Cari Hesap Hareketi Var"); }
QString CariHareketiVarMetni()
{
    return QStringLiteral("Lütfen Dikkat! Bu Kayıt, Cari Hesap Hareketi Olduğundan Dolayı Silinemez.");
}

TKalanStok KalanStokHesapla(pdb::Query &sqlTemp, int urunKodu, const QDate &bas, const QDate &bit)
{
    TKalanStok stok;
    // One row per movement kind with its summed quantity.
    ac(sqlTemp,
       QStringLiteral("SELECT TURU, SUM(MIKTARI) AS MIKTARI FROM URUN_HAREKET\r"
                      "WHERE URUN_KODU = :URUN_KODU AND (TARIH BETWEEN :BASTAR AND :BITTAR) GROUP BY TURU"),
       {urunKodu, bas, bit});
    for (sqlTemp.first(); !sqlTemp.eof(); sqlTemp.next()) {
        const QString turu = sqlTemp.fieldByName(QStringLiteral("TURU")).asString();
        const double miktar = sqlTemp.fieldByName(QStringLiteral("MIKTARI")).asFloat();
        // Kinds other than "Girdi" and "Cikti" are ignored, and a kind with no rows leaves its
        // total at 0.
        if (turu == u"Girdi")
            stok.giris = miktar;
        else if (turu == u"Cikti")
            stok.cikis = miktar;
    }
    sqlTemp.close();
    return stok;
}

QString KalanStokBasligi() { return QStringLiteral("Ürün Giriş-Çıkış Miktarları"); }

QString KalanStokMetni(const QString &urunAdi, const QString &birimi, const TKalanStok &stok)
{
    // The remaining amount is in minus out, so it is negative when more went out than came in.
    return urunAdi + QStringLiteral("  Ürününden Toplam Giriş Miktarı =  ") + ptx::floatToStr(stok.giris) + u' '
           + birimi + QStringLiteral("  Çıkış Miktarı =  ") + ptx::floatToStr(stok.cikis) + u' ' + birimi
           + QStringLiteral("  Kalan Miktar =  ") + ptx::floatToStr(stok.giris - stok.cikis) + u' ' + birimi;
}

// Only lines whose KISI_NO has a KISI row are listed. The product and both days are bound, and
// BETWEEN includes both days.
void UrunVerKisilerListele(pdb::Query &qry, int urunKodu, const QDate &bas, const QDate &bit)
{
    // "||" joins texts on both databases (a null part makes the whole name null, as "+" did).
    ac(qry,
       QStringLiteral("SELECT * FROM URUN_HAREKET UH,\r(SELECT URUN_KODU AS UKODU, URUN_ADI, BIRIMI, BIRIM_FIYATI\r"
                      "FROM URUN WHERE URUN_KODU = :URUN_KODU) URUN,\r"
                      "(SELECT KISI_NO, UNVANI || ' - ' || ADI || ' ' || SOYADI AS ADSOYAD FROM KISI) KISI\r"
                      "WHERE (UH.URUN_KODU = URUN.UKODU)\rAND (UH.KISI_NO = KISI.KISI_NO)\r"
                      "AND (UH.TARIH BETWEEN :BASTAR AND :BITTAR)\rORDER BY UH.TARIH DESC, UH.ISLEM_NO DESC"),
       {urunKodu, bas, bit});
}

QString StokRaporuBasligi(const QString &urunListesiMetni)
{
    // The product list text is placed inside parentheses after the fixed heading.
    return QStringLiteral("ÜRÜN BAZINDA STOK HAREKET LİSTESİ  (") + urunListesiMetni + QStringLiteral(" )");
}

QString UrunVerKisiBasligi(const QString &urunAdi) { return urunAdi + QStringLiteral(" VERİLEN CARİ HESABLAR LİSTESİ"); }

QString SagTiklayinizBasligi() { return QStringLiteral(" Sağ Tıklayınız "); }

QString SagTiklayinizMetni()
{
    return QStringLiteral("Lütfen Dikkat!  Ürünlerin Verildiği Cari Hesap Bilgilerini Görmek İçin Alttaki Liste "
                          "Üzerinde Sağ Tıklayınız. ");
}
