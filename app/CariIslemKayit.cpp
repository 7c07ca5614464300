/*
 * Saves, deletes and totals account movements, and supplies the texts and choices of the movement
 * entry form. A save writes up to three rows in one transaction on the scratch query: the account
 * row, a mirror row on the till account for payments, and a product row linked back by KH_ISLEM_NO
 * for product kinds. When a commit's outcome is lost, the save rethrows it with the assigned keys
 * so the caller can later check whether it landed. Deletion finds the till mirror by its key and
 * contents, since no column links the two rows. Each look-up opens, reads and closes the query it
 * is given, so callers can reuse one query across calls.
 */
#include "app/CariIslemKayit.h"

#include "app/Anahtar.h"
#include "app/FiyatIslemleri.h"
#include "app/Rutinler.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"

namespace pdb = platform::db;

namespace {

// Sets the statement on `qry`, binds `values` to its parameters in order and runs it.
void calistir(pdb::Query &qry, const QString &sql, const QVariantList &values)
{
    // The close comes first so a query left open by an earlier statement can take new SQL. Values
    // are bound by position, so they must follow the order in which the statement names its
    // parameters.
    qry.close();
    qry.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        qry.parameters()[i].setValue(values.at(i));
    qry.execSql();
}

// Binds like calistir but opens a result set instead of executing; the caller reads the set and
// closes it.
void ac(pdb::Query &qry, const QString &sql, const QVariantList &values = {})
{
    qry.close();
    qry.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        qry.parameters()[i].setValue(values.at(i));
    qry.open();
}

QVariant metinVeyaNull(const QString &metin)
{
    // Blank or whitespace-only text becomes null; anything else is kept as given, untrimmed, so "
    // " gives null while " A1 " keeps its spaces.
    return metin.trimmed().isEmpty() ? QVariant() : QVariant(metin);
}

// Both the account row and the till mirror go through this statement; its eight values are bound
// in the listed column order.
const QString kisiHareketEkle = QStringLiteral(
    "INSERT INTO KISI_HAREKET(ISLEM_NO,TARIH,TURU,KISI_NO,\rMIKTAR,UCRET,TUTAR,ACIKLAMA) "
    "VALUES(:ISLEM_NO,:TARIH,:TURU,:KISI_NO,\r:MIKTAR,:UCRET,:TUTAR,:ACIKLAMA)");

}  // namespace

QStringList CariIslemTipleri()
{
    return {
        QStringLiteral("Müşteriye Ürün-Mal Satışı       (Borç)"),
        QStringLiteral("Müşterinin Para Ödemesi         (Alacak)"),
        QStringLiteral("Personele Ödeme-Avans Girişi    (Borç)"),
        QStringLiteral("Personel Yevmiye-Hakediş Girişi (Alacak)"),
        QStringLiteral("Toptancıya Ödeme Yapılması      (Borç)"),
        QStringLiteral("Toptancıdan Ürün-Mal Alışı      (Alacak)"),
        QStringLiteral("Üretimde Kullanılan Malzemeler"),
    };
}

QString CariHareketTuru(int islemTipi)
{
    // Kinds not listed here, such as itUretimMalzemesi, return a null string; CariIslemKaydet
    // turns that into an empty TURU.
    switch (islemTipi) {
    case itUrunSatisi:
    case itPersoneleOdeme:
    case itToptanciyaOdeme:
        return QStringLiteral("Borç");
    case itMusteriOdemesi:
    case itPersonelHakedisi:
    case itToptancidanAlis:
        return QStringLiteral("Alacak");
    default:
        return {};
    }
}

bool UrunluIslem(int islemTipi)
{
    // Only these three kinds write a product row and read a quantity text.
    return islemTipi == itUrunSatisi || islemTipi == itToptancidanAlis || islemTipi == itUretimMalzemesi;
}

QString UrunHareketTuru(int islemTipi)
{
    // Buying from a wholesaler brings goods in; sales and production materials take them out.
    if (islemTipi == itToptancidanAlis)
        return QStringLiteral("Girdi");
    if (UrunluIslem(islemTipi))
        return QStringLiteral("Cikti");
    return {};
}

QString KasaHareketTuru(int islemTipi)
{
    // The till side mirrors the account side. A customer's payment is credit on the customer and
    // debit on the till, while payments to personnel or wholesalers are debit on them and credit
    // on the till. Other kinds return an empty string, and then no mirror row is written.
    switch (islemTipi) {
    case itMusteriOdemesi:
        return QStringLiteral("Borç");
    case itPersoneleOdeme:
    case itToptanciyaOdeme:
        return QStringLiteral("Alacak");
    default:
        return {};
    }
}

int AramaKisiTipi(int islemTipi)
{
    // Any kind not listed, including production materials, gives -1.
    switch (islemTipi) {
    case itUrunSatisi:
    case itMusteriOdemesi:
        return 4;  // "Alıcı, Müşteri, Bayi"
    case itPersoneleOdeme:
    case itPersonelHakedisi:
        return 1;  // "Üretim ve İmalat Personeli"
    case itToptanciyaOdeme:
    case itToptancidanAlis:
        return 5;  // "Satıcı, Toptancı, Tedarikçi"
    default:
        return -1;
    }
}

QList<TUrunSecenegi> UrunListesi(pdb::Query &qryDegisken, int islemTipi)
{
    QList<TUrunSecenegi> liste;
    // Kinds without products give an empty list without touching the query.
    if (!UrunluIslem(islemTipi))
        return liste;
    // Sales choose from output products ordered by code; purchases and production materials choose
    // from input products ordered by name.
    if (islemTipi == itUrunSatisi)
        ac(qryDegisken, QStringLiteral("SELECT * FROM URUN WHERE TURU = :TURU\rORDER BY URUN_KODU"),
           {QStringLiteral("Cikti")});
    else
        ac(qryDegisken, QStringLiteral("SELECT * FROM URUN WHERE TURU = :TURU\rORDER BY URUN_ADI"),
           {QStringLiteral("Girdi")});
    for (qryDegisken.first(); !qryDegisken.eof(); qryDegisken.next())
        liste.append({qryDegisken.fieldByName(QStringLiteral("URUN_KODU")).asInteger(),
                      qryDegisken.fieldByName(QStringLiteral("URUN_ADI")).asString()});
    qryDegisken.close();
    return liste;
}

TUrunBilgisi UrunBilgisi(pdb::Query &qryTemp, int urunKodu)
{
    TUrunBilgisi urun;
    ac(qryTemp, QStringLiteral("SELECT * FROM URUN WHERE URUN_KODU = :URUN_KODU"), {urunKodu});
    // When no product has the code, bulundu stays false and the other members keep their defaults.
    if (!qryTemp.isEmpty()) {
        urun.bulundu = true;
        urun.urunKodu = qryTemp.fieldByName(QStringLiteral("URUN_KODU")).asInteger();
        urun.urunAdi = qryTemp.fieldByName(QStringLiteral("URUN_ADI")).asString();
        urun.birimi = qryTemp.fieldByName(QStringLiteral("BIRIMI")).asString();
        // The four prices are stored in this column order, so index 0 is BIRIM_FIYATI and index 3
        // is OZEL_FIYAT.
        const char *alanlar[] = {"BIRIM_FIYATI", "TEZGAH_FIYATI", "BAYI_FIYATI", "OZEL_FIYAT"};
        for (int i = 0; i < 4; ++i)
            urun.fiyatlar[i] = qryTemp.fieldByName(QLatin1String(alanlar[i])).asFloat();
    }
    qryTemp.close();
    return urun;
}

TCariHesapBilgisi CariHesapBilgisiOku(const pdb::DataSet &kisi)
{
    auto metin = [&](const char *alan) { return kisi.fieldByName(QLatin1String(alan)).asString(); };
    TCariHesapBilgisi h;
    h.kisiNo = kisi.fieldByName(QStringLiteral("KISI_NO")).asInteger();
    h.unvani = metin("UNVANI");
    h.adi = metin("ADI");
    h.soyadi = metin("SOYADI");
    h.babaAdi = metin("BABA_ADI");
    const pdb::Field &dog = kisi.fieldByName(QStringLiteral("DOG_TARIHI"));
    // A null birth date gives an empty string rather than a formatted date.
    h.dogTarihi = dog.isNull() ? QString() : platform::text::dateToStr(dog.asDate());
    h.tcKimlikNo = metin("TC_KIMLIK_NO");
    h.vergiDairesi = metin("VERGI_DAIRESI");
    h.vergiNo = metin("VERGI_NO");
    // The unit fee is rounded to kuruş before it is turned into text.
    h.birimUcreti = platform::text::floatToStr(
        KurusYuvarla(kisi.fieldByName(QStringLiteral("BIRIM_UCRETI")).asFloat()));
    h.ucretBirimi = metin("UCRET_BIRIMI");
    return h;
}

std::optional<TCariHesapBilgisi> CariHesapBilgisiGetir(pdb::Query &qryTemp, int kisiNo)
{
    // An unknown account yields an empty optional.
    ac(qryTemp, QStringLiteral("SELECT * FROM KISI WHERE KISI_NO = :KISI_NO"), {kisiNo});
    std::optional<TCariHesapBilgisi> h;
    if (!qryTemp.isEmpty())
        h = CariHesapBilgisiOku(qryTemp);
    qryTemp.close();
    return h;
}

QStringList PlakaListesi(pdb::Query &qryDegisken)
{
    QStringList plakalar;
    ac(qryDegisken, QStringLiteral("SELECT PLAKA_NO FROM ARABA ORDER BY PLAKA_NO"));
    for (qryDegisken.first(); !qryDegisken.eof(); qryDegisken.next())
        plakalar.append(qryDegisken.fieldByName(QStringLiteral("PLAKA_NO")).asString());
    qryDegisken.close();
    return plakalar;
}

QStringList KullanilanIrsaliyeNolari(pdb::Query &qryDegisken)
{
    QStringList nolar;
    // Null numbers are excluded, and DISTINCT gives each used number once.
    ac(qryDegisken,
       QStringLiteral("SELECT DISTINCT IRSALIYE_NO FROM URUN_HAREKET\rWHERE IRSALIYE_NO IS NOT NULL"));
    for (qryDegisken.first(); !qryDegisken.eof(); qryDegisken.next())
        nolar.append(qryDegisken.fieldByName(QStringLiteral("IRSALIYE_NO")).asString());
    qryDegisken.close();
    return nolar;
}

bool CariGirdiTamam(const TCariIslemGirdisi &girdi)
{
    // All of these must hold: a kind within range, all three name parts present, an amount above
    // zero after KurusTutari, and a delivery-note number that is either blank or accepted by
    // IrsaliyeNoGecerli once trimmed.
    return girdi.islemTipi >= 0 && girdi.islemTipi < CariIslemTipiSayisi && !girdi.hesap.unvani.isEmpty()
           && !girdi.hesap.adi.isEmpty() && !girdi.hesap.soyadi.isEmpty() && KurusTutari(girdi.tutar) > 0
           && (girdi.irsaliyeNo.trimmed().isEmpty() || IrsaliyeNoGecerli(girdi.irsaliyeNo.trimmed()));
}

QString EksikBilgiBasligi() { return QStringLiteral("Eksik Bilgi Var"); }
QString EksikBilgiMetni() { return QStringLiteral("Lütfen Dikkat!  Eksik Bigi (ler) Var.  Lütfen Tamamlayınız...."); }

// Only the three payment kinds get text. The customer and wholesaler versions name the title, and
// the personnel version names name and surname. The result is cut to AciklamaUzunlugu, so a long
// title can lose its closing bracket.
QString KasaAciklamasi(int islemTipi, double tutar, const TCariHesapBilgisi &hesap)
{
    const QString miktar = platform::text::floatToStr(tutar);
    QString metin;
    switch (islemTipi) {
    case itMusteriOdemesi:
        metin = miktar + QStringLiteral(" Ytl Müşteri Ödeme Yaptı.(") + hesap.unvani + u')';
        break;
    case itPersoneleOdeme:
        metin = miktar + QStringLiteral(" Ytl Personele Ödeme Yapıldı.(") + hesap.adi + u' ' + hesap.soyadi + u')';
        break;
    case itToptanciyaOdeme:
        metin = miktar + QStringLiteral(" Ytl Toptancıya Ödeme Yapıldı.(") + hesap.unvani + u')';
        break;
    default:
        break;
    }
    return metin.left(AciklamaUzunlugu);
}

TCariKayitSonucu CariIslemKaydet(pdb::Query &sqlTemp, const TCariIslemGirdisi &girdi)
{
    const int tip = girdi.islemTipi;
    // The quantity is converted before anything is written.
    const int urunMiktari = UrunluIslem(tip) ? MiktarDegeri(girdi.miktarMetni) : 0;
    // Product kinds store the parsed quantity in both rows. Other kinds store girdi.miktar cut to
    // an integer (2.7 becomes 2) and write no product row.
    const int miktar = UrunluIslem(tip) ? urunMiktari : static_cast<int>(girdi.miktar);

    // The sale's one amount, to the kuruş, in every row it writes.
    const double tutar = KurusTutari(girdi.tutar);

    TCariKayitSonucu sonuc;
    // All rows below are written inside this one transaction and committed together at the end.
    pdb::Transaction islem(sqlTemp.connection());

    // The product row stores this key in KH_ISLEM_NO, which is how the list and deletion find the
    // product row.
    sonuc.islemNo = PKeySonNoyuGetir(sqlTemp, QStringLiteral("KISI_HAREKET"), QStringLiteral("ISLEM_NO"));
    // Production materials are stored with an empty (not a null) TURU.
    QString turu = CariHareketTuru(tip);
    if (turu.isNull())
        turu = QStringLiteral("");
    calistir(sqlTemp, kisiHareketEkle,
             {sonuc.islemNo, girdi.tarih, turu, girdi.hesap.kisiNo, miktar, girdi.birimFiyat,
              tutar, girdi.aciklama.left(AciklamaUzunlugu)});

    const QString kasaTuru = KasaHareketTuru(tip);
    if (!kasaTuru.isEmpty()) {
        // The mirror's key is taken after the account row is written, and kasaAynasi looks for it
        // at islemNo + 1. The mirror goes on account KasaKisiNo with the same amount and a
        // generated description.
        sonuc.kasaIslemNo = PKeySonNoyuGetir(sqlTemp, QStringLiteral("KISI_HAREKET"), QStringLiteral("ISLEM_NO"));
        calistir(sqlTemp, kisiHareketEkle,
                 {sonuc.kasaIslemNo, girdi.tarih, kasaTuru, KasaKisiNo, miktar, girdi.birimFiyat, tutar,
                  KasaAciklamasi(tip, tutar, girdi.hesap)});
    }

    if (UrunluIslem(tip)) {
        sonuc.urunIslemNo = PKeySonNoyuGetir(sqlTemp, QStringLiteral("URUN_HAREKET"), QStringLiteral("ISLEM_NO"));
        // Only a sale records "Yok" for the delivery-note and invoice flags and stores the
        // delivery-note and plate numbers; other product kinds store nulls there.
        const bool satis = tip == itUrunSatisi;
        calistir(sqlTemp,
                 QStringLiteral("INSERT INTO URUN_HAREKET(ISLEM_NO,KISI_NO,TARIH,URUN_KODU,FIYATI,MIKTARI,TUTARI,\r"
                                "TURU,KH_ISLEM_NO,IRSALIYE,FATURA,IRSALIYE_NO,PLAKA_NO)\r"
                                "VALUES(:ISLEM_NO,:KISI_NO,:TARIH,:URUN_KODU,:FIYATI,:MIKTARI,:TUTARI,\r"
                                ":TURU,:KH_ISLEM_NO,:IRSALIYE,:FATURA,:IRSALIYE_NO,:PLAKA_NO)"),
                 {sonuc.urunIslemNo, girdi.hesap.kisiNo, girdi.tarih, girdi.urunKodu, KurusYuvarla(girdi.birimFiyat),
                  urunMiktari, tutar, UrunHareketTuru(tip), sonuc.islemNo,
                  satis ? QVariant(QStringLiteral("Yok")) : QVariant(),
                  satis ? QVariant(QStringLiteral("Yok")) : QVariant(),
                  satis ? metinVeyaNull(girdi.irsaliyeNo.trimmed()) : QVariant(),
                  satis ? metinVeyaNull(girdi.plakaNo) : QVariant()});
    }
    // When the commit's result is unknown, the transaction goes into the result, which is rethrown
    // as TBelirsizKayit with every assigned key so CariIslemKayitli can check it later.
    try {
        islem.commit();
    } catch (const pdb::OutcomeUnknown &e) {
        sonuc.islem = e.transaction();
        throw TBelirsizKayit(e.message(), sonuc);
    }
    return sonuc;
}

bool CariIslemKayitli(pdb::Query &sqlTemp, const TCariKayitSonucu &kayit)
{
    return IslemKaydedildi(sqlTemp, kayit.islem);
}

TKayitSonu BelirsizKaydaBak(const std::function<bool()> &kayitli)
{
    try {
        // Only a DbError raised during the check maps to Bilinmiyor; any other exception passes
        // through.
        return kayitli() ? TKayitSonu::Kaydedildi : TKayitSonu::Kaydedilmedi;
    } catch (const pdb::DbError &) {
        return TKayitSonu::Bilinmiyor;
    }
}

QString BelirsizKayitBasligi() { return QStringLiteral("Bağlantı Koptu"); }

QString BelirsizKayitMetni(TKayitSonu sonu)
{
    switch (sonu) {
    case TKayitSonu::Kaydedildi:
        return QStringLiteral("Lütfen Dikkat! Kayıt sırasında veritabanı sunucusuyla bağlantı koptu. Bağlantı "
                              "yeniden kuruldu ve kaydın yapıldığı görüldü: işlem kaydedilmiştir, tekrar "
                              "girmeyiniz.");
    case TKayitSonu::Kaydedilmedi:
        return QStringLiteral("Lütfen Dikkat! Kayıt sırasında veritabanı sunucusuyla bağlantı koptu. Bağlantı "
                              "yeniden kuruldu ve kaydın yapılmadığı görüldü: işlem kaydedilmedi. Bilgiler "
                              "ekranda duruyor; Kaydet ile yeniden kaydedebilirsiniz.");
    // Bilinmiyor, and any value outside the enum, reaches the last message below.
    case TKayitSonu::Bilinmiyor:
        break;
    }
    return QStringLiteral("Lütfen Dikkat! Kayıt sırasında veritabanı sunucusuyla bağlantı koptu ve henüz "
                          "kurulamadı; kaydın yapılıp yapılmadığı bilinmiyor. Sunucu çalışınca Kaydet'e yeniden "
                          "basın: önce kaydın yapılıp yapılmadığına bakılır, yapılmışsa ikinci kez yazılmaz.");
}

QString BelirsizKayittanVazgecmeSorusu()
{
    return QStringLiteral("Lütfen Dikkat! Veritabanı sunucusuyla bağlantı kurulamadığı için önceki kaydın yapılıp "
                          "yapılmadığı henüz bilinmiyor. Bu bilgilerden vazgeçerseniz, sunucu çalışınca listeye "
                          "bakınız: kayıt listede varsa tekrar girmeyiniz. Yine de Vazgeçmek İstiyor musunuz?");
}

namespace {

// The key of the till's mirror row of payment `islemNo`, or 0. A save writes the mirror right
// after its payment in one transaction, so it holds the next key, the same day and amount, the
// opposite side on account 1 and the description of its kind; nothing else links the two.
int kasaAynasi(pdb::Query &sqlTemp, int islemNo)
{
    // Both rows are read in key order, so when both exist the payment comes first.
    ac(sqlTemp,
       QStringLiteral("SELECT ISLEM_NO,TARIH,TURU,KISI_NO,TUTAR,ACIKLAMA FROM KISI_HAREKET\r"
                      "WHERE ISLEM_NO = :ISLEM_NO OR ISLEM_NO = :KASA_NO ORDER BY ISLEM_NO"),
       {islemNo, islemNo + 1});
    struct Satir
    {
        QDateTime tarih;
        QString turu, aciklama;
        int kisiNo = 0;
        double tutar = 0;
    };
    QList<Satir> satirlar;
    for (sqlTemp.first(); !sqlTemp.eof(); sqlTemp.next())
        satirlar.append({sqlTemp.fieldByName(QStringLiteral("TARIH")).asDateTime(),
                         sqlTemp.fieldByName(QStringLiteral("TURU")).asString(),
                         sqlTemp.fieldByName(QStringLiteral("ACIKLAMA")).asString(),
                         sqlTemp.fieldByName(QStringLiteral("KISI_NO")).asInteger(),
                         sqlTemp.fieldByName(QStringLiteral("TUTAR")).asFloat()});
    sqlTemp.close();
    // Fewer than two rows means the payment or the candidate mirror does not exist.
    if (satirlar.size() != 2)
        return 0;
    const Satir &odeme = satirlar.at(0);
    const Satir &kasa = satirlar.at(1);
    // The candidate is rejected when the payment itself is on the till, when the candidate is not
    // on the till, or when date or amount differ. The amounts are compared exactly because both
    // rows are written from the same value.
    if (odeme.kisiNo == KasaKisiNo || kasa.kisiNo != KasaKisiNo || kasa.tarih != odeme.tarih
        || kasa.tutar != odeme.tutar)
        return 0;
    // Each payment kind is tried in turn; its account side and its till side must both match the
    // stored TURU values.
    for (int tip : {int(itMusteriOdemesi), int(itPersoneleOdeme), int(itToptanciyaOdeme)}) {
        if (CariHareketTuru(tip) != odeme.turu || KasaHareketTuru(tip) != kasa.turu)
            continue;
        // The description up to the account's name, which may have changed since.
        const QString aciklama = KasaAciklamasi(tip, odeme.tutar, {});
        // Only the text up to and including '(' is compared. For a customer payment of amount A,
        // that is A's text followed by " Ytl Müşteri Ödeme Yaptı.(", so a renamed customer still
        // matches.
        if (kasa.aciklama.startsWith(aciklama.left(aciklama.indexOf(u'(') + 1)))
            return islemNo + 1;
    }
    return 0;
}

}  // namespace

void CariHareketSil(pdb::Query &sqlTemp, int islemNo)
{
    // The mirror is looked up before anything is deleted, because kasaAynasi reads the payment
    // row; deleting the payment first would leave its mirror behind.
    pdb::Transaction islem(sqlTemp.connection());
    // A payment's mirror row on the till goes with it: the till must not count a deleted payment.
    if (const int kasaNo = kasaAynasi(sqlTemp, islemNo))
        calistir(sqlTemp, QStringLiteral("DELETE FROM KISI_HAREKET\rWHERE ISLEM_NO = :ISLEM_NO"), {kasaNo});
    calistir(sqlTemp, QStringLiteral("DELETE FROM KISI_HAREKET\rWHERE ISLEM_NO = :ISLEM_NO"), {islemNo});
    // Product rows are found through KH_ISLEM_NO, which holds the account row's key written at
    // save time.
    calistir(sqlTemp, QStringLiteral("DELETE FROM URUN_HAREKET\rWHERE KH_ISLEM_NO = :ISLEM_NO"), {islemNo});
    // Two texts for a dropped connection: the first when the delete is known not to have happened,
    // the second when its outcome is unknown.
    islem.commitOrAsk(
        QStringLiteral("Lütfen Dikkat! Silme sırasında veritabanı sunucusuyla bağlantı koptu; hareket "
                       "silinmedi. Yeniden silebilirsiniz."),
        QStringLiteral("Lütfen Dikkat! Silme sırasında veritabanı sunucusuyla bağlantı koptu ve henüz "
                       "kurulamadı; hareketin silinip silinmediği bilinmiyor. Sunucu çalışınca listeyi "
                       "tazeleyip bakınız."));
}

QString SilmeSorusuBasligi() { return QStringLiteral("Silme Öncesi Sorgu"); }
QString SilmeSorusuMetni()
{
    return QStringLiteral("Lütfen Dikkat! Seçili Cari Hareket İşlemi Silinecektir. Emin misiniz?");
}

QString CariBakiyeSorgusu(bool tarihli)
{
    // Credit and debit in one pass over the account's index entries, with no grouping step.
    const QString sql = QStringLiteral("SELECT SUM(CASE WHEN TURU = 'Alacak' THEN TUTAR ELSE 0 END) AS ALACAK,\r"
                                       "SUM(CASE WHEN TURU = 'Borç' THEN TUTAR ELSE 0 END) AS BORC\r"
                                       "FROM KISI_HAREKET WHERE KISI_NO = :KISI_NO");
    // The date filter adds :BASTAR after :KISI_NO, matching the order in which
    // ToplamCariBakiyeHesapla binds them. Without GROUP BY the query yields a single row.
    return tarihli ? sql + QStringLiteral(" AND TARIH <= :BASTAR") : sql;
}

TCariBakiye ToplamCariBakiyeHesapla(pdb::Query &sqlTemp, int kisiNo, std::optional<QDate> sonTarih)
{
    TCariBakiye bakiye;
    bakiye.kasa = kisiNo == KasaKisiNo;
    if (sonTarih)
        ac(sqlTemp, CariBakiyeSorgusu(true), {kisiNo, *sonTarih});
    else
        ac(sqlTemp, CariBakiyeSorgusu(false), {kisiNo});
    // The single aggregate row is read straight after open; both sums are rounded to kuruş before
    // subtracting.
    bakiye.alacak = KurusYuvarla(sqlTemp.fieldByName(QStringLiteral("ALACAK")).asFloat());
    bakiye.borc = KurusYuvarla(sqlTemp.fieldByName(QStringLiteral("BORC")).asFloat());
    sqlTemp.close();
    // An ordinary account's remainder is credit minus debit, while the till's is debit minus
    // credit. For example, credit 500 and debit 200 give 300 for an account, and a till with debit
    // 500 and credit 200 also shows 300 left.
    bakiye.kalan = bakiye.kasa ? bakiye.borc - bakiye.alacak : bakiye.alacak - bakiye.borc;
    return bakiye;
}

std::array<QString, 3> BakiyeEtiketleri(bool kasa)
{
    // Labels follow TCariBakiye's order of credit, debit, remainder; on the till, credit is money
    // out and debit is money in.
    if (kasa)
        return {QStringLiteral("Kasadan Çıkan"), QStringLiteral("Kasaya Giren"), QStringLiteral("Kasada Kalan")};
    return {QStringLiteral("Toplam Alacak"), QStringLiteral("Toplam Borç"), QStringLiteral("Toplam Kalan")};
}

std::array<QString, 3> RaporBakiyeEtiketleri(bool kasa)
{
    // Each label is padded to 15 characters so the colons line up.
    if (kasa)
        return {QStringLiteral("Kasadan Çıkan :"), QStringLiteral("Kasaya Giren  :"), QStringLiteral("Kasada Kalan  :")};
    return {QStringLiteral("Toplam Alacak :"), QStringLiteral("Toplam Borç   :"), QStringLiteral("Toplam Kalan  :")};
}
