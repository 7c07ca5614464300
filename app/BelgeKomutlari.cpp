/*
 * Prepares delivery notes and invoices for a selected account movement: BelgeHazirla uses the day
 * count to choose between range mode, which reads the account's sales over the days up to the
 * selected date, and row mode, which reads one day's product rows. Both modes fill
 * qryIrsaliyeFatura, the query the document is printed from, and use sqlTemp for lookups and the
 * marking UPDATEs. Any marking sets the rows' IRSALIYE and FATURA columns to 'Var' in a
 * transaction that is committed before the document is shown. The outcome travels in TBelgeSonucu,
 * and BelgeKomutu turns it into a preview through the given previewer or into a warning.
 */
#include "app/BelgeKomutlari.h"

#include "app/Anahtar.h"
#include "app/BelgeRaporlari.h"
#include "app/Rutinler.h"

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"

#include <cstdint>
#include <vector>

namespace pdb = platform::db;
namespace pui = platform::ui;

namespace
{

// The two values the IRSALIYE and FATURA columns hold; rows reading 'Yok' are the ones the
// questions and markings look for.
const QString var = QStringLiteral("Var");
const QString yok = QStringLiteral("Yok");

// The range condition appended to the grouped query and the range marking; bagla binds both of its
// dates.
const QString aralikKosulu = QStringLiteral("AND (TARIH BETWEEN :BASTAR AND :BITTAR)");

// The product rows of the account on day D (R2); with the movement condition, of the
// selected movement only (R1). In delivery-note number order, so that the invoice's list is
// too and the document's series and number come from the first numbered row.
QString urunSatirlari(bool tekHareket)
{
    // KH_ISLEM_NO links a product row to its account movement, so the single-movement condition
    // narrows the day's rows to one movement.
    QString sql = QStringLiteral(
        "SELECT * FROM URUN_HAREKET,\r"
        "(SELECT KISI_NO AS KNO,UNVANI,ADI,SOYADI,\r"
        "VERGI_DAIRESI,VERGI_NO,ADRESI FROM KISI) ALT,\r"
        "(SELECT URUN_KODU AS UKODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,KDV_ORANI FROM URUN) URUN\r"
        "WHERE KISI_NO = ALT.KNO AND KISI_NO = :KISI_NO\r"
        "AND URUN_KODU = URUN.UKODU AND TARIH = :BASTAR");
    if (tekHareket)
        sql += QStringLiteral("\rAND KH_ISLEM_NO = :ISLEM_NO");
    // ISLEM_NO breaks ties between rows with the same delivery number, so their order is the same
    // on every run.
    return sql + QStringLiteral("\rORDER BY ") + IrsaliyeNoSirasi() + QStringLiteral(",ISLEM_NO");
}

// The product code of the selected movement (C0).
const QString secilenUrunKodu = QStringLiteral(
    "SELECT URUN_KODU FROM URUN_HAREKET,\r"
    "(SELECT URUN_KODU AS UKODU FROM URUN) URUN\r"
    "WHERE KISI_NO = :KISI_NO\r"
    "AND URUN_KODU = URUN.UKODU AND TARIH = :BASTAR\r"
    "AND KH_ISLEM_NO = :ISLEM_NO");

// The selected movement's row over the range with the range's quantity, amount and the
// price they make (S1). All three are numbers this command computed (or column names).
QString tekUrunAraligi(qint64 miktar, const QString &tutar, const QString &fiyat)
{
    // The price and amount arrive as SQL text: either computed numbers, or for a delivery note the
    // movement's own FIYATI column with the literal '0' as the amount.
    return QStringLiteral("SELECT KISI_NO,TARIH,URUN_KODU,") + fiyat
        + QStringLiteral(" AS FIYATI,KH_ISLEM_NO,IRSALIYE,\r"
                         "FATURA,IRSALIYE_NO,PLAKA_NO,")
        + QString::number(miktar) + QStringLiteral(" AS MIKTARI,\r") + tutar
        + QStringLiteral(" AS TUTARI,ALT.*, URUN.* FROM URUN_HAREKET,\r"
                         "(SELECT KISI_NO AS KNO,UNVANI,ADI,SOYADI,\r"
                         "VERGI_DAIRESI,VERGI_NO,ADRESI FROM KISI) ALT,\r"
                         "(SELECT URUN_KODU AS UKODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,KDV_ORANI FROM URUN) URUN\r"
                         "WHERE KISI_NO = ALT.KNO AND KISI_NO = :KISI_NO\r"
                         "AND URUN_KODU = URUN.UKODU AND (TARIH BETWEEN :BASTAR AND :BITTAR)\r"
                         "AND KH_ISLEM_NO = :ISLEM_NO");
}

// The account's products over the range, one row each with summed quantity and amount (G);
// with a product condition (GP); with D as the shipping date of a delivery note (GD). The
// price is what the sales charged on average (amount / quantity), not today's list price.
// A grouped line has no single delivery note: its number and plate are empty.
QString gruplanmis(bool tekUrun, const QDate &sevkTarihi = QDate())
{
    QString sql = QStringLiteral("SELECT KISI_NO,UNVANI,ADI,SOYADI,VERGI_DAIRESI,VERGI_NO,ADRESI,\r");
    // The shipping date goes in as a literal column, so every grouped row carries the selected day
    // as its TARIH.
    if (sevkTarihi.isValid())
        sql += u'\'' + platform::text::dateToStr(sevkTarihi) + QStringLiteral("' AS TARIH,");
    // NULLIF leaves the price NULL, instead of dividing by zero, when a product's quantities sum
    // to 0.
    sql += QStringLiteral("'' AS IRSALIYE_NO,'' AS PLAKA_NO,UHAR.*,URUN.* FROM KISI,\r"
                          "(SELECT URUN_KODU, SUM(MIKTARI) AS MIKTARI,SUM(TUTARI) AS TUTARI,\r"
                          "SUM(TUTARI) / NULLIF(SUM(MIKTARI), 0) AS FIYATI\r"
                          "FROM URUN_HAREKET WHERE KISI_NO = :KISI_NO\r");
    if (tekUrun)
        sql += QStringLiteral("AND URUN_KODU = :URUN_KODU ");
    sql += aralikKosulu
        + QStringLiteral("\rGROUP BY URUN_KODU) UHAR,\r"
                         "(SELECT URUN_KODU AS UKODU,URUN_ADI,BIRIMI,\r"
                         "BIRIM_FIYATI,KDV_ORANI FROM URUN) URUN\r"
                         "WHERE KISI_NO = :KISI_NO AND UHAR.URUN_KODU = URUN.UKODU\r"
                         "ORDER BY UHAR.URUN_KODU");
    return sql;
}

// Delivery-list order: by date, then number order (ties in the order the sales were entered).
const QString listeSirasi
    = QStringLiteral("\rORDER BY TARIH,") + IrsaliyeNoSirasi() + QStringLiteral(",ISLEM_NO");

// The range's delivery list (L).
QString aralikListesi(bool tekUrun)
{
    QString sql = QStringLiteral("SELECT TARIH,IRSALIYE_NO FROM URUN_HAREKET\r"
                                 "WHERE KISI_NO = :KISI_NO AND (TARIH BETWEEN :BASTAR AND :BITTAR)");
    if (tekUrun)
        sql += QStringLiteral(" AND URUN_KODU = :URUN_KODU");
    return sql + listeSirasi;
}

// A range entry of the delivery list: date "+" number ", ".
QString aralikGirdisi(const pdb::Query &qry)
{
    // Each entry ends in ", ", so a list built by appending entries ends in one too.
    return platform::text::dateToStr(qry.fieldByName(QStringLiteral("TARIH")).asDate()) + u'+'
        + qry.fieldByName(QStringLiteral("IRSALIYE_NO")).asString() + QStringLiteral(", ");
}

// Binds the names the statement holds.
void bagla(pdb::Query &qry, const TBelgeSecimi &secim, const QDate &basTar, const QDate &bitTar, int urunKodu)
{
    // findParam gives null for a name the statement lacks, so this one binder serves every
    // statement here and the values it has no name for are skipped.
    if (pdb::Parameter *p = qry.parameters().findParam(QStringLiteral("KISI_NO")))
        p->setAsInteger(secim.kisiNo);
    if (pdb::Parameter *p = qry.parameters().findParam(QStringLiteral("ISLEM_NO")))
        p->setAsInteger(secim.islemNo);
    if (pdb::Parameter *p = qry.parameters().findParam(QStringLiteral("URUN_KODU")))
        p->setAsInteger(urunKodu);
    if (pdb::Parameter *p = qry.parameters().findParam(QStringLiteral("BASTAR")))
        p->setAsDate(basTar);
    if (pdb::Parameter *p = qry.parameters().findParam(QStringLiteral("BITTAR")))
        p->setAsDate(bitTar);
}

// Opens a result set; the statement is replaced and rebound on each call, so the query holds only
// the last one.
void ac(pdb::Query &qry, const QString &sql, const TBelgeSecimi &secim, const QDate &basTar,
    const QDate &bitTar, int urunKodu = 0)
{
    qry.close();
    qry.setSql(sql);
    bagla(qry, secim, basTar, bitTar, urunKodu);
    qry.open();
}

// Runs a statement that returns no rows and passes on what execSql returns.
int calistir(pdb::Query &qry, const QString &sql, const TBelgeSecimi &secim, const QDate &basTar,
    const QDate &bitTar, int urunKodu = 0)
{
    qry.close();
    qry.setSql(sql);
    bagla(qry, secim, basTar, bitTar, urunKodu);
    return qry.execSql();
}

QString alan(const pdb::Query &qry, const QString &ad)
{
    return qry.fieldByName(ad).asString();
}

bool evet(const QString &baslik, const QString &metin, QWidget *parent)
{
    return pui::messageBox(metin, baslik, pui::MbYesNo | pui::MbIconQuestion, parent) == pui::IdYes;
}

// An extra confirmation for invoicing a row whose delivery note is still 'Yok'; a No cancels the
// whole command.
bool irsaliyesizFaturaOnayi(QWidget *parent)
{
    return evet(QStringLiteral("İrsaliyesi Yok"),
        QStringLiteral("Lütfen Dikkat! Bu Kaydın Henüz İRSALİYESİ Düzenlenmemiştir. Buna Rağmen FATURASINI "
                       "Düzenlemek İstiyor musunuz?"),
        parent);
}

// The one-product commands, which work only on the selected movement's product.
bool tekUrunlu(TBelgeKomutu komut)
{
    return komut == TBelgeKomutu::TekIrsaliye || komut == TBelgeKomutu::TekFatura
        || komut == TBelgeKomutu::TekIrsaliyeliFatura;
}

// Every command except the two invoice-only ones writes a delivery note; a combined command counts
// as both irsaliyeli and faturali.
bool irsaliyeli(TBelgeKomutu komut)
{
    return komut != TBelgeKomutu::TekFatura && komut != TBelgeKomutu::TumFatura;
}

bool faturali(TBelgeKomutu komut)
{
    return komut != TBelgeKomutu::TekIrsaliye && komut != TBelgeKomutu::TumIrsaliye;
}

// The range-mode marking of a command, with the product condition when `urunKodu` is set.
QString aralikIsareti(TBelgeKomutu komut, bool urunKosulu)
{
    QString sql;
    // A combined command picks rows lacking either document and sets both, so a row missing only
    // its invoice gets 'Var' written over its existing delivery mark.
    if (irsaliyeli(komut) && faturali(komut))
        sql = QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var', FATURA = 'Var'\r"
                             "WHERE (IRSALIYE = 'Yok' OR FATURA = 'Yok')\r");
    else if (faturali(komut))
        sql = QStringLiteral("UPDATE URUN_HAREKET SET FATURA = 'Var'\rWHERE FATURA = 'Yok'\r");
    else
        sql = QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var'\rWHERE IRSALIYE = 'Yok'\r");
    sql += QStringLiteral("AND KISI_NO = :KISI_NO\r") + aralikKosulu;
    if (urunKosulu)
        sql += QStringLiteral(" AND URUN_KODU = :URUN_KODU");
    return sql;
}

// The row-mode marking of one account movement's product rows.
QString hareketIsareti(TBelgeKomutu komut)
{
    // The invoice-only update has no 'Yok' condition; writing 'Var' over 'Var' changes nothing.
    if (irsaliyeli(komut) && faturali(komut))
        return QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var',\r"
                              "FATURA = 'Var' WHERE KH_ISLEM_NO = :ISLEM_NO\r"
                              "AND (IRSALIYE = 'Yok' OR FATURA = 'Yok')");
    if (faturali(komut))
        return QStringLiteral("UPDATE URUN_HAREKET SET FATURA = 'Var'\rWHERE KH_ISLEM_NO = :ISLEM_NO");
    return QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var'\rWHERE KH_ISLEM_NO = :ISLEM_NO\r"
                          "AND IRSALIYE = 'Yok'");
}

// Commits the marking. A COMMIT that lost the server connection is not guessed at: the
// server says whether the marking's transaction was stored; when it was not, or while the
// server cannot be asked, no document follows and the clerk is told which.
void isaretiOnayla(pdb::Transaction &islem)
{
    islem.commitOrAsk(
        QStringLiteral("Lütfen Dikkat! Belge işaretlenirken veritabanı sunucusuyla bağlantı koptu; kayıtlar "
                       "işaretlenmedi ve belge düzenlenmedi. Komutu yeniden çalıştırabilirsiniz."),
        QStringLiteral("Lütfen Dikkat! Belge işaretlenirken veritabanı sunucusuyla bağlantı koptu ve henüz "
                       "kurulamadı; kayıtların işaretlenip işaretlenmediği bilinmiyor, belge düzenlenmedi. "
                       "Sunucu çalışınca komutu yeniden çalıştırınız."));
}

// Range mode: the reads and the marking run inside the transaction opened here, and it is
// committed only after the marking.
void aralikModu(TBelgeKomutu komut, const TBelgeSecimi &secim, pdb::Connection &connection,
    pdb::Query &qry, pdb::Query &sqlTemp, TBelgeSonucu &sonuc)
{
    const QDate &bas = sonuc.basTar;
    const QDate &bit = sonuc.bitTar;
    pdb::Transaction islem(connection);
    int urunKodu = secim.urunKodu;
    // Only the combined one-product command filters the grouped query by product, and it uses the
    // code in the selection, not the one C0 reads.
    bool urunKosulu = komut == TBelgeKomutu::TekIrsaliyeliFatura;
    if (tekUrunlu(komut)) {
        // The selected movement's product (C0); a movement without one has nothing to print.
        ac(sqlTemp, secilenUrunKodu, secim, secim.tarih, secim.tarih);
        // The selected movement has no product row: qry is closed so it holds no earlier document,
        // and the caller shows the no-product warning.
        if (sqlTemp.isEmpty()) {
            qry.close();
            sonuc.urunSatiriYok = true;
            return;
        }
    }
    // A single delivery note or invoice: the selected movement's product is summed over the whole
    // range into one line.
    if (komut == TBelgeKomutu::TekIrsaliye || komut == TBelgeKomutu::TekFatura) {
        urunKodu = sqlTemp.fieldByName(QStringLiteral("URUN_KODU")).asInteger();
        urunKosulu = true;

        const bool fatura = komut == TBelgeKomutu::TekFatura;
        ac(sqlTemp,
            (fatura ? QStringLiteral("SELECT TARIH,MIKTARI,TUTARI,IRSALIYE_NO FROM URUN_HAREKET\r")
                    : QStringLiteral("SELECT TARIH,MIKTARI FROM URUN_HAREKET\r"))
                + QStringLiteral("WHERE URUN_KODU = :URUN_KODU\rAND KISI_NO = :KISI_NO\r") + aralikKosulu
                + listeSirasi,
            secim, bas, bit, urunKodu);
        qint64 miktar = 0;
        double tutar = 0;
        // Quantities are summed as 64-bit integers; an invoice also collects each sale's date and
        // delivery number into the list.
        for (sqlTemp.first(); !sqlTemp.eof(); sqlTemp.next()) {
            miktar += sqlTemp.fieldByName(QStringLiteral("MIKTARI")).asLargeInt();
            if (!fatura)
                continue;
            tutar += sqlTemp.fieldByName(QStringLiteral("TUTARI")).asFloat();
            sonuc.aralikIrsaliyeListesi += aralikGirdisi(sqlTemp);
        }
        if (fatura) {
            // The invoice line is what the range's sales charged; its price is their average.
            tutar = KurusYuvarla(tutar);
            // A zero total quantity gives price 0 rather than a division by zero. Example: three
            // sales of 10 units for 150.00 in all give miktar 30, tutar 150.00 and price 5; 'g'
            // with 17 digits keeps the whole double in the SQL text.
            const double fiyat = miktar != 0 ? tutar / static_cast<double>(miktar) : 0.0;
            ac(qry, tekUrunAraligi(miktar, QString::number(tutar, 'f', 2), QString::number(fiyat, 'g', 17)),
                secim, bas, bit, urunKodu);
        } else {
            ac(qry, tekUrunAraligi(miktar, QStringLiteral("'0'"), QStringLiteral("FIYATI")), secim, bas, bit,
                urunKodu);
        }
    } else if (komut == TBelgeKomutu::TumIrsaliye) {
        // All delivery notes: grouped by product over the range and dated with the selected day,
        // with no delivery list.
        ac(qry, gruplanmis(false, secim.tarih), secim, bas, bit);
    } else {
        // The remaining commands (all invoices, all combined, combined one-product) group by
        // product and also list the range's delivery notes.
        ac(qry, gruplanmis(urunKosulu), secim, bas, bit, urunKodu);
        ac(sqlTemp, aralikListesi(urunKosulu), secim, bas, bit, urunKodu);
        for (sqlTemp.first(); !sqlTemp.eof(); sqlTemp.next())
            sonuc.aralikIrsaliyeListesi += aralikGirdisi(sqlTemp);
    }
    // The marking runs after the document's rows are read and before the commit.
    calistir(sqlTemp, aralikIsareti(komut, urunKosulu), secim, bas, bit, urunKodu);
    isaretiOnayla(islem);
    // An empty result leaves both goster and urunSatiriYok false, so the caller shows the
    // no-document-rows warning.
    sonuc.goster = !qry.isEmpty();
}

// Row mode: the selected movement's rows (one-product commands) or the account's rows of
// the day; the questions first, then every marking in one transaction.
void satirModu(TBelgeKomutu komut, const TBelgeSecimi &secim, pdb::Connection &connection, pdb::Query &qry,
    pdb::Query &sqlTemp, QWidget *parent, TBelgeSonucu &sonuc)
{
    const bool tek = tekUrunlu(komut);
    ac(qry, urunSatirlari(tek), secim, secim.tarih, secim.tarih);
    // An empty day gives the no-product warning only for one-product commands; the others fall
    // through to the general no-rows warning.
    if (qry.isEmpty()) {
        sonuc.urunSatiriYok = tek;
        return;
    }
    qry.first();
    // Whether to ask is decided by the first row's IRSALIYE and FATURA alone.
    const bool irsaliyeYok = alan(qry, QStringLiteral("IRSALIYE")) == yok;
    const bool faturaYok = alan(qry, QStringLiteral("FATURA")) == yok;
    const QString kayit = tek ? QStringLiteral("Bu Kayıt İçin") : QStringLiteral("Her Bir Kayıt İçin");

    bool sor = false;
    QString baslik, metin;
    if (irsaliyeli(komut) && faturali(komut)) {
        sor = irsaliyeYok || faturaYok;
        baslik = QStringLiteral("İRSALİYELİ FATURA Kesinlik Sorgusu");
        metin = QStringLiteral("Lütfen Dikkat! ") + kayit
            + (tek ? QStringLiteral(", İRSALİYESİ ve FATURASI") : QStringLiteral(" İRSALİYESİ ve FATURASI"))
            + QStringLiteral(" Verildi Diye İşaret Konularak Kesinleştirilsin mi?");
    } else if (faturali(komut)) {
        sor = faturaYok;
        baslik = QStringLiteral("FATURA Kesinlik Sorgusu");
        metin = QStringLiteral("Lütfen Dikkat! ") + kayit + (tek ? QStringLiteral(", FATURA") : QStringLiteral(" FATURA"))
            + QStringLiteral(" Verildi Diye İşaret Konularak Kesinleştirilsin mi?");
    } else {
        sor = irsaliyeYok;
        baslik = QStringLiteral("İRSALİYE Kesinlik Sorgusu");
        metin = QStringLiteral("Lütfen Dikkat! ") + kayit
            + QStringLiteral(" İRSALİYE Verildi Diye İşaret Konularak Kesinleştirilsin mi?");
    }

    // Movement numbers are gathered while asking, so a refusal at any row leaves every row
    // unmarked.
    std::vector<int> isaretlenecek;
    if (sor && evet(baslik, metin, parent)) {
        if (tek) {
            if (komut == TBelgeKomutu::TekFatura && irsaliyeYok && !irsaliyesizFaturaOnayi(parent)) {
                sonuc.vazgecildi = true;
                return;
            }
            isaretlenecek.push_back(secim.islemNo);
        } else {
            // Rows of the same movement push the same number again, and its update then writes the
            // same values a second time.
            for (qry.first(); !qry.eof(); qry.next()) {
                if (komut == TBelgeKomutu::TumFatura && alan(qry, QStringLiteral("IRSALIYE")) == yok
                    && !irsaliyesizFaturaOnayi(parent)) {
                    sonuc.vazgecildi = true;
                    return;
                }
                isaretlenecek.push_back(qry.fieldByName(QStringLiteral("KH_ISLEM_NO")).asInteger());
            }
            // The cursor goes back to the first row for the document.
            qry.first();
        }
    }
    // Nothing is marked when no question was asked or the clerk answered No; the document is still
    // shown.
    if (!isaretlenecek.empty()) {
        pdb::Transaction islem(connection);
        for (int islemNo : isaretlenecek) {
            TBelgeSecimi satir = secim;
            satir.islemNo = islemNo;
            calistir(sqlTemp, hareketIsareti(komut), satir, secim.tarih, secim.tarih);
        }
        isaretiOnayla(islem);
    }
    sonuc.goster = true;
}

} // namespace

// The title of the warnings BelgeKomutu shows when no document is made.
QString BelgeDuzenlenmediBasligi()
{
    return QStringLiteral("Belge Düzenlenmedi");
}

QString UrunSatiriYokMesaji()
{
    return QStringLiteral(
        "Lütfen Dikkat! Seçili Satırda Ürün Hareketi Yoktur. Tek Ürüne Belge Düzenlemek İçin "
        "Ürün Satışı Olan Bir Satır Seçiniz.");
}

QString BelgeSatiriYokMesaji()
{
    return QStringLiteral(
        "Lütfen Dikkat! Bu Cari Hesabın Seçilen Günlerde Belgeye Yazılacak Ürün Hareketi Yoktur.");
}

QString BosListeMesaji()
{
    return QStringLiteral("Lütfen Dikkat! Listede Belge Düzenlenecek Bir Cari Hareket Yoktur.");
}

// Turns the day count the clerk typed into BelgeHazirla's gunFarki: the count minus one, cut to
// its low byte and read as a signed byte, so the result lies in -128..127. Examples: "1" gives 0
// (the day alone), "7" gives 6 (a week up to the day), "0" gives -1 (row mode). Text that is not a
// number gives nullopt.
std::optional<int> GunFarki(const QString &gunSayisi)
{
    const std::optional<int> sayi = platform::text::textToInt(gunSayisi.trimmed());
    if (!sayi)
        return std::nullopt;
    const auto bayt = static_cast<std::uint8_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(*sayi) - 1) & 0xFFu);
    return static_cast<std::int8_t>(bayt);
}

TBelgeSonucu BelgeHazirla(TBelgeKomutu komut, const TBelgeSecimi &secim, pdb::Connection &connection,
    pdb::Query &qryIrsaliyeFatura, pdb::Query &sqlTemp, QWidget *parent)
{
    TBelgeSonucu sonuc;
    // A non-negative gunFarki chooses range mode. Example: gunFarki 6 with tarih on the 10th gives
    // the 4th to the 10th.
    sonuc.aralik = secim.gunFarki >= 0;
    sonuc.basTar = sonuc.aralik ? secim.tarih.addDays(-secim.gunFarki) : secim.tarih;
    sonuc.bitTar = secim.tarih;
    if (sonuc.aralik)
        aralikModu(komut, secim, connection, qryIrsaliyeFatura, sqlTemp, sonuc);
    else
        satirModu(komut, secim, connection, qryIrsaliyeFatura, sqlTemp, parent, sonuc);
    return sonuc;
}

// Shows the preview when there is a document; otherwise it warns, except after the clerk
// cancelled, when it ends silently.
void BelgeKomutu(TBelgeKomutu komut, const TBelgeSecimi &secim, pdb::Connection &connection,
    pdb::Query &qryIrsaliyeFatura, pdb::Query &sqlTemp, TBelgeOnizleyici &onizleyici, QWidget *parent)
{
    const TBelgeSonucu sonuc = BelgeHazirla(komut, secim, connection, qryIrsaliyeFatura, sqlTemp, parent);
    if (sonuc.goster)
        onizleyici.BelgeyiGoster(komut, sonuc);
    else if (sonuc.urunSatiriYok)
        pui::messageBox(
            UrunSatiriYokMesaji(), BelgeDuzenlenmediBasligi(), pui::MbOk | pui::MbIconWarning, parent);
    else if (!sonuc.vazgecildi)
        pui::messageBox(
            BelgeSatiriYokMesaji(), BelgeDuzenlenmediBasligi(), pui::MbOk | pui::MbIconWarning, parent);
}
