/*
 * Turns a number into Turkish words. It writes the rounded magnitude as decimal digits, pads them
 * on the left with zeros to fifteen, and reads five three-digit groups with one shared word table.
 * Each group is put into words by UcHaneYaziya, and a group that is not empty gets its scale word
 * before the text built from the lower groups.
 */
#include "app/unParaOku.h"

#include "platform/text/Format.h"

#include <charconv>
#include <cmath>

const TSayiKelimeleri& SayiKelimeleri()
{
    // Entry 0 of both rows is empty, so a zero digit adds no word.
    static const TSayiKelimeleri kelimeler{
        {QString(), QStringLiteral("Bir"), QStringLiteral("İki"), QStringLiteral("Üç"),
         QStringLiteral("Dört"), QStringLiteral("Beş"), QStringLiteral("Altı"),
         QStringLiteral("Yedi"), QStringLiteral("Sekiz"), QStringLiteral("Dokuz")},
        {QString(), QStringLiteral("On"), QStringLiteral("Yirmi"), QStringLiteral("Otuz"),
         QStringLiteral("Kırk"), QStringLiteral("Elli"), QStringLiteral("Altmış"),
         QStringLiteral("Yetmiş"), QStringLiteral("Seksen"), QStringLiteral("Doksan")}};
    return kelimeler;
}

namespace {

// The digit at index i of the group text, or -1 when there is none.
int rakam(QStringView text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return -1;
    const char16_t c = text[i].unicode();
    return (c >= u'0' && c <= u'9') ? c - u'0' : -1;
}

// The magnitude of the number, rounded to a whole number, as decimal digits.
QString tamSayiMetni(double sayi)
{
    const double mutlak = std::fabs(sayi);
    // NaN and infinity become "0", which reads as an empty text.
    if (!std::isfinite(mutlak))
        return QStringLiteral("0");
    if (mutlak < 1e18)
        return platform::text::formatFloat(u"0", mutlak, platform::text::Regional{});
    // Beyond 18 digits a double is a whole number already; write all of its digits.
    char buf[400];
    // Fixed format with precision 0 writes every digit of the whole number. The largest double has
    // 309 digits, which fits in the 400-character buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, mutlak, std::chars_format::fixed, 0);
    return QString::fromLatin1(buf, res.ptr - buf);
}

}  // namespace

QString UcHaneYaziya(QStringView ucHane, const TSayiKelimeleri& kelimeler)
{
    QString yuzler;
    QString onlar;
    QString birler;
    const int u = rakam(ucHane, 2);
    if (u >= 0) {
        birler = kelimeler.Birler[u];
        const int t = rakam(ucHane, 1);
        if (t >= 0) {
            onlar = kelimeler.Onlar[t];
            const int h = rakam(ucHane, 0);
            // A hundreds digit of 1 gives a bare "Yüz"; digits 2 to 9 put the units word in front,
            // so "3" gives "ÜçYüz".
            if (h >= 2)
                yuzler = kelimeler.Birler[h] + QStringLiteral("Yüz");
            else if (h == 1)
                yuzler = QStringLiteral("Yüz");
        }
    }
    return yuzler + onlar + birler;
}

QString SayiyiYaziyaCevir(double sayi)
{
    // For example, 1234567 becomes "000000001234567", with groups "000", "000", "001", "234",
    // "567". A number with more than fifteen digits keeps only its last fifteen because of
    // right(15).
    const QString s = (QStringLiteral("000000000000000") + tamSayiMetni(sayi)).right(15);
    const QStringView v(s);
    QString r = UcHaneYaziya(v.mid(12, 3));

    const QString binler = UcHaneYaziya(v.mid(9, 3));
    if (!binler.isEmpty())
        r = (v.mid(9, 3) == u"001" ? QStringLiteral("Bin") : binler + QStringLiteral("Bin")) + r;
    const QString milyonlar = UcHaneYaziya(v.mid(6, 3));
    if (!milyonlar.isEmpty())
        r = milyonlar + QStringLiteral("Milyon") + r;
    const QString milyarlar = UcHaneYaziya(v.mid(3, 3));
    if (!milyarlar.isEmpty())
        r = milyarlar + QStringLiteral("Milyar") + r;
    const QString trilyonlar = UcHaneYaziya(v.mid(0, 3));
    if (!trilyonlar.isEmpty())
        r = trilyonlar + QStringLiteral("Trilyon") + r;
    return r;
}
