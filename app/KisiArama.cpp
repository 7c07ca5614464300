/*
 * Builds the account search statement and the texts it binds. One Turkish letter table drives both
 * sides. Inside the SQL, buyukKolon wraps a column in nested REPLACE calls plus UPPER, and
 * AramaBicimi upper-cases the typed text the same way, so LIKE compares like with like. OnekDeseni
 * then turns the typed text into a prefix pattern.
 */
#include "app/KisiArama.h"

#include "platform/db/Query.h"

namespace
{

// Lower-case letters whose capitals a plain SQL UPPER() does not give on both databases
// (SQLite upper-cases ASCII only; i must become İ, not I). The statement replaces them first.
struct HarfCifti {
    char16_t kucuk;
    char16_t buyuk;
};
// Each pair is one lower-case letter and its capital. The SQL and AramaBicimi both read this
// table, so a letter added here changes both sides together.
constexpr HarfCifti kTurkceHarfler[] = {
    { u'i', u'İ' },
    { u'ı', u'I' },
    { u'ş', u'Ş' },
    { u'ğ', u'Ğ' },
    { u'ü', u'Ü' },
    { u'ö', u'Ö' },
    { u'ç', u'Ç' },
    { u'â', u'Â' },
    { u'î', u'Î' },
    { u'û', u'Û' },
};

// The column upper-cased the way AramaBicimi upper-cases a typed text.
QString buyukKolon(const QString &kolon)
{
    QString ifade = kolon;
    for (const HarfCifti &h : kTurkceHarfler)
        ifade = QStringLiteral("REPLACE(%1, '%2', '%3')")
                    .arg(ifade, QString(QChar(h.kucuk)), QString(QChar(h.buyuk)));
    return QStringLiteral("UPPER(") + ifade + u')';
}

} // namespace

QStringList KisiTipleri()
{
    return { QStringLiteral("İdari Personel"), QStringLiteral("Üretim ve İmalat Personeli"),
        QStringLiteral("Tezgah Satış Personeli"), QStringLiteral("Ürün Dağıtım Personeli"),
        QStringLiteral("Alıcı, Müşteri, Bayi"), QStringLiteral("Satıcı, Toptancı, Tedarikçi"),
        QStringLiteral("Adres Takip Amaçlı"), QStringLiteral("Diğer Amaçlı") };
}

QString TumuSecenegi()
{
    return QStringLiteral("Tümü");
}

QString AramaBicimi(QStringView text)
{
    QString sonuc;
    sonuc.reserve(text.size());
    for (const QChar c : text) {
        QChar b = c;
        // 'i' is kept out of the ASCII path so the table turns it into 'İ' instead of 'I'.
        if (c.unicode() >= u'a' && c.unicode() <= u'z' && c != u'i') {
            b = QChar(c.unicode() - u'a' + u'A');
        } else {
            for (const HarfCifti &h : kTurkceHarfler)
                if (c == QChar(h.kucuk))
                    b = QChar(h.buyuk);
        }
        sonuc.append(b);
    }
    return sonuc;
}

QString OnekDeseni(QStringView onek)
{
    QString desen;
    desen.reserve(onek.size() + 2);
    for (const QChar c : onek) {
        // Worked: "50%_" becomes "50!%!_%"; an empty text gives "%", which matches any non-null
        // value.
        if (c == u'!' || c == u'%' || c == u'_')
            desen.append(u'!');
        desen.append(c);
    }
    desen.append(u'%');
    return desen;
}

void KisiAramaSorgusu(platform::db::Query &qry, const TKisiAramaKosulu &kosul)
{
    const QStringList tipler = KisiTipleri();
    // Index 8 ("Tümü"), -1 or anything else outside 0..7 leaves out the kind clause.
    const bool tipSecili = kosul.tip >= 0 && kosul.tip < tipler.size();
    qry.close();
    qry.clearSql();
    if (tipSecili)
        qry.addSql(QStringLiteral("SELECT * FROM KISI WHERE TIPI LIKE :TIPI ESCAPE '!' AND"));
    else
        qry.addSql(QStringLiteral("SELECT * FROM KISI WHERE"));
    qry.addSql(buyukKolon(QStringLiteral("ADI")) + QStringLiteral(" LIKE :ADI ESCAPE '!' AND ")
        + buyukKolon(QStringLiteral("SOYADI")) + QStringLiteral(" LIKE :SOYADI ESCAPE '!'"));
    qry.addSql(QStringLiteral("AND (UNVANI IS NULL OR ") + buyukKolon(QStringLiteral("UNVANI"))
        + QStringLiteral(" LIKE :UNVANI ESCAPE '!')"));
    // A stable order on both databases, so that the list does not jump between refreshes.
    qry.addSql(QStringLiteral("ORDER BY KISI_NO"));
    if (tipSecili)
        qry.paramByName(QStringLiteral("TIPI")).setAsString(OnekDeseni(tipler[kosul.tip].left(30)));
    qry.paramByName(QStringLiteral("ADI")).setAsString(OnekDeseni(AramaBicimi(kosul.adi)));
    qry.paramByName(QStringLiteral("SOYADI")).setAsString(OnekDeseni(AramaBicimi(kosul.soyadi)));
    qry.paramByName(QStringLiteral("UNVANI")).setAsString(OnekDeseni(AramaBicimi(kosul.unvani)));
}

QString KayitSayisiMetni(int sayi)
{
    return QStringLiteral("Listelenen Toplam Kayıt Sayısı : ") + QString::number(sayi);
}
