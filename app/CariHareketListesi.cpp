/*
 * Lists one date's account movements, newest first, joined with their account details, and fills
 * two calculated product columns on each row. Listele first reads the day's product lines on the
 * borrowed scratch query into m_urunler. It then reopens the main query, which runs the
 * calc-fields hook for each row, and the hook looks the row up in that map. Other code addresses
 * the column list from Kolonlar by position, so its order is part of the contract.
 */
#include "app/CariHareketListesi.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace pdb = platform::db;

// The main query is created on the given connection and owned here; the scratch query is only
// borrowed, and Listele reuses it.
TCariHareketListesi::TCariHareketListesi(pdb::Connection &connection, pdb::Query &sqlTemp)
    : m_qry(std::make_unique<pdb::Query>(connection))
    , m_sqlTemp(sqlTemp)
{
    m_qry->setObjectName(QStringLiteral("QryCariHarListesi"));
    // The KISI columns come through a subquery that renames KISI_NO to KNO, so the join condition
    // can tell the two tables' keys apart. :BASTAR is the only parameter, and Listele binds it by
    // position.
    m_qry->setSql(QStringLiteral(
        "SELECT * FROM KISI_HAREKET,\r(SELECT KISI_NO AS KNO,TIPI,TC_KIMLIK_NO,ADI,SOYADI,BABA_ADI,DOG_TARIHI,"
        "UNVANI,VERGI_DAIRESI,VERGI_NO,BIRIM_UCRETI,UCRET_BIRIMI\rFROM KISI) ALT\r"
        "WHERE KISI_NO = ALT.KNO AND TARIH = :BASTAR\rORDER BY ISLEM_NO DESC"));
    // Neither column exists in the tables; urunAlanlariniHesapla fills both for each row. Urun_Adi
    // holds up to 40 characters.
    m_qry->addCalculatedField(QStringLiteral("Urun_Kodu"), pdb::FieldType::Integer);
    m_qry->addCalculatedField(QStringLiteral("Urun_Adi"), pdb::FieldType::String, 40);
    // The hook ignores its data set argument and works on m_qry's current row.
    m_qry->events().onCalcFields = [this](pdb::DataSet &) { urunAlanlariniHesapla(); };
    // After each open, display formats are set by field name. When a field is missing from the
    // result, findField gives no field and that entry is skipped.
    m_qry->events().afterOpen = [](pdb::DataSet &ds) {
        const struct
        {
            const char *alan;
            const char *bicim;
        } bicimler[] = {{"MIKTAR", "0"}, {"UCRET", "0.00"}, {"TUTAR", "0.00"}, {"TARIH", "dd.mm.yyyy"},
                        {"DOG_TARIHI", "dd.mm.yyyy"}};
        for (const auto &b : bicimler) {
            if (pdb::Field *f = ds.findField(QLatin1String(b.alan)))
                f->setDisplayFormat(QLatin1String(b.bicim));
        }
    };
}

TCariHareketListesi::~TCariHareketListesi() = default;

void TCariHareketListesi::Listele(const QDate &tarih)
{
    // One look-up of the day's product lines serves every row's calculated columns.
    m_urunler.clear();
    m_sqlTemp.close();
    m_sqlTemp.setSql(QStringLiteral(
        "SELECT KH_ISLEM_NO,KISI_NO,URUN_KODU,URUN.URUN_ADI AS URUN_ADI FROM URUN_HAREKET,\r"
        "(SELECT URUN_KODU AS UKODU, URUN_ADI FROM URUN) URUN\r"
        "WHERE URUN_KODU = URUN.UKODU AND TARIH = :BASTAR\rORDER BY ISLEM_NO"));
    // The statement has one parameter, :BASTAR, so index 0 binds the date.
    m_sqlTemp.parameters()[0].setValue(tarih);
    m_sqlTemp.open();
    // The lines arrive in ISLEM_NO order. For a movement with several product lines, only the line
    // with the lowest product key is kept and later duplicates are skipped.
    for (m_sqlTemp.first(); !m_sqlTemp.eof(); m_sqlTemp.next()) {
        const int kh = m_sqlTemp.fieldByName(QStringLiteral("KH_ISLEM_NO")).asInteger();
        if (m_urunler.contains(kh))
            continue;
        m_urunler.insert(kh, {m_sqlTemp.fieldByName(QStringLiteral("KISI_NO")).asInteger(),
                              m_sqlTemp.fieldByName(QStringLiteral("URUN_KODU")).asInteger(),
                              m_sqlTemp.fieldByName(QStringLiteral("URUN_ADI")).asString()});
    }
    m_sqlTemp.close();

    // The main query is opened only after m_urunler is filled, because opening computes every
    // row's product columns from the map; reversing the steps would compute them from an empty
    // map.
    m_qry->close();
    m_qry->parameters()[0].setValue(tarih);
    m_qry->open();
}

void TCariHareketListesi::urunAlanlariniHesapla()
{
    const int islemNo = m_qry->fieldByName(QStringLiteral("ISLEM_NO")).asInteger();
    const int kisiNo = m_qry->fieldByName(QStringLiteral("KISI_NO")).asInteger();
    // A product line is used only when its movement key matches and it belongs to the same
    // account. For example, row ISLEM_NO 57 of account 12 with m_urunler[57] = {12, 3, name} gets
    // code 3 and that name, while an entry for account 14 would give 0 and an empty name.
    const auto it = m_urunler.constFind(islemNo);
    const bool var = it != m_urunler.constEnd() && it->kisiNo == kisiNo;
    m_qry->fieldByName(QStringLiteral("Urun_Kodu")).setValue(var ? it->urunKodu : 0);
    m_qry->fieldByName(QStringLiteral("Urun_Adi")).setValue(var ? it->urunAdi : QString());
}

// A closed query counts as empty, so callers can test for 0 before the first Listele.
int TCariHareketListesi::KayitSayisi() const { return m_qry->isActive() ? m_qry->recordCount() : 0; }

int TCariHareketListesi::SeciliIslemNo() const
{
    // Reads the key from the current row; a closed or empty query gives 0 instead.
    if (!m_qry->isActive() || m_qry->isEmpty())
        return 0;
    return m_qry->fieldByName(QStringLiteral("ISLEM_NO")).asInteger();
}

QList<pdb::DataSetModel::Column> TCariHareketListesi::Kolonlar()
{
    // BelgeKomutunuCalistir reads fields by their position in this list (0 ISLEM_NO, 3 KISI_NO, 21
    // Urun_Kodu), so inserting or moving entries changes what it reads. The third member is true
    // only for the three key columns, and each of those has an empty title.
    return {
        {QStringLiteral("ISLEM_NO"), QString(), true},
        {QStringLiteral("TARIH"), QStringLiteral("Tarih"), false},
        {QStringLiteral("TURU"), QStringLiteral("Türü"), false},
        {QStringLiteral("KISI_NO"), QString(), true},
        {QStringLiteral("UNVANI"), QStringLiteral("Ünvanı"), false},
        {QStringLiteral("ADI"), QStringLiteral("Adı"), false},
        {QStringLiteral("SOYADI"), QStringLiteral("Soyadı"), false},
        {QStringLiteral("Urun_Adi"), QStringLiteral("Ürün Adı"), false},
        {QStringLiteral("MIKTAR"), QStringLiteral("Miktarı"), false},
        {QStringLiteral("UCRET"), QStringLiteral("Fiyatı"), false},
        {QStringLiteral("TUTAR"), QStringLiteral("Tutarı"), false},
        {QStringLiteral("ACIKLAMA"), QStringLiteral("Açıklama"), false},
        {QStringLiteral("KNO"), QString(), true},
        {QStringLiteral("TIPI"), QStringLiteral("Tipi"), false},
        {QStringLiteral("TC_KIMLIK_NO"), QStringLiteral("T.C. Kimlik No"), false},
        {QStringLiteral("BABA_ADI"), QStringLiteral("Baba Adı"), false},
        {QStringLiteral("DOG_TARIHI"), QStringLiteral("Doğ.Tarihi"), false},
        {QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), false},
        {QStringLiteral("BIRIM_UCRETI"), QStringLiteral("Birim Ücreti"), false},
        {QStringLiteral("UCRET_BIRIMI"), QStringLiteral("Ücret Birimi"), false},
        {QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), false},
        {QStringLiteral("Urun_Kodu"), QStringLiteral("Ürün Kodu"), false},
    };
}

QString TCariHareketListesi::KayitSayisiMetni(int sayi)
{
    return QStringLiteral(" Listelenen Kayıt Sayısı :  ") + QString::number(sayi);
}
