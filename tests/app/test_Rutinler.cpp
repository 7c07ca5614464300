/*
 * Table tests for numeric and text routines: rounding money to kuruş and values to thousandths
 * with halves away from zero, turning a decimal comma into a point for SQL text, right-aligned and
 * bank amount texts, padding with spaces or zeros, and turning Turkish letters into plain ones.
 * Each case is traced by its input, so a failing row names itself.
 */
#include "app/Rutinler.h"

#include <gtest/gtest.h>

// Halves round away from zero on the double as stored. 1.115 and 2.675 lie just below their halves
// and go down. 0.125 is exact and goes up to 0.13.
TEST(Rutinler, RoundingToKurus)
{
    struct Case {
        double amount;
        double expected;
    } cases[] = {
        {2.345, 2.35},
        {-2.345, -2.35},     // symmetric: halves go away from zero on both sides
        {-2.346, -2.35},
        {-2.344, -2.34},
        {10.20, 10.20},
        {-10.20, -10.20},    // an exact negative amount keeps its kuruş
        {0.005, 0.01},
        {1.004999, 1.0},
        {1.115, 1.11},       // the double lies below the half; the product keeps it there
        {2.675, 2.67},
        {-2.675, -2.67},
        {0.125, 0.13},
        {12.5, 12.5},
        {0.0, 0.0},
        {-0.004, 0.0},
        {123456789.125, 123456789.13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_DOUBLE_EQ(KurusYuvarla(c.amount), c.expected);
    }
}

// KgYuvarla and BindeYuvarla give the same result on every case: three decimals, halves away from
// zero.
TEST(Rutinler, RoundingToThousandths)
{
    struct Case {
        double value;
        double expected;
    } cases[] = {
        {1.23456, 1.235}, {-1.23456, -1.235}, {0.0005, 0.001}, {-0.0005, -0.001},
        {-10.2, -10.2},   {0.0004, 0.0},      {2.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(KgYuvarla(c.value), c.expected);
        EXPECT_DOUBLE_EQ(BindeYuvarla(c.value), c.expected);
    }
}

// Only the first comma becomes a point, as "1,2,3" shows; a leading comma gives a leading point.
TEST(Rutinler, DecimalPointForSqlText)
{
    struct Case {
        const char16_t* text;
        QString expected;
    } cases[] = {
        {u"1234,5", QStringLiteral("1234.5")},
        {u"12", QStringLiteral("12")},
        {u"12.5", QStringLiteral("12.5")},
        {u"0,9876543", QStringLiteral("0.987654")},   // at most six decimals
        {u",5", QStringLiteral(".5")},
        {u"1,2,3", QStringLiteral("1.2,3")},
        {u"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(NoktayaCevir(c.text), c.expected);
    }
}

// Bicimlendir right-aligns to twelve characters with a decimal comma and drops a zero kuruş part.
// So 12, and 0.999 rounded to 1, print without decimals. 123456789012,50 needs fifteen characters
// and is not cut. BankaKurusYuvarla always writes two decimals with a point.
TEST(Rutinler, AmountTexts)
{
    struct Case {
        double amount;
        QString aligned;
        QString bank;
    } cases[] = {
        {12.5, QStringLiteral("       12,50"), QStringLiteral("12.50")},
        {12.05, QStringLiteral("       12,05"), QStringLiteral("12.05")},
        {12, QStringLiteral("          12"), QStringLiteral("12.00")},
        {0, QStringLiteral("           0"), QStringLiteral("0.00")},
        {-3.5, QStringLiteral("       -3,50"), QStringLiteral("-3.50")},
        {-10.2, QStringLiteral("      -10,20"), QStringLiteral("-10.20")},
        {0.999, QStringLiteral("           1"), QStringLiteral("1.00")},
        {0.005, QStringLiteral("        0,01"), QStringLiteral("0.01")},
        {1234567.891, QStringLiteral("  1234567,89"), QStringLiteral("1234567.89")},
        {123456789012.5, QStringLiteral("123456789012,50"), QStringLiteral("123456789012.50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(Bicimlendir(c.amount), c.aligned);
        EXPECT_EQ(BankaKurusYuvarla(c.amount), c.bank);
    }
}

// Pads on the left to the width: Bosluk with spaces, Sifir with zeros. Any other mode word,
// including Bosluk in different case, comes back unchanged, as does any text already at or past
// the width. 255, the largest width, gives 254 zeros before "7".
TEST(Rutinler, Filling)
{
    struct Case {
        const char16_t* text;
        const char16_t* mode;
        unsigned char width;
        QString expected;
    } cases[] = {
        {u"12", u"Bosluk", 5, QStringLiteral("   12")},
        {u"12", u"Sifir", 5, QStringLiteral("00012")},
        {u"12", u"bosluk", 5, QStringLiteral("12")},   // modes are exact words
        {u"12", u"Baska", 5, QStringLiteral("12")},
        {u"123456", u"Sifir", 5, QStringLiteral("123456")},
        {u"12345", u"Bosluk", 5, QStringLiteral("12345")},
        {u"", u"Sifir", 3, QStringLiteral("000")},
        {u"7", u"Sifir", 255, QString(254, u'0') + u'7'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.mode).toStdString());
        EXPECT_EQ(BoslukSifirUret(c.text, c.mode, c.width), c.expected);
    }
}

// The twelve Turkish letters become plain ones with their case kept; other letters such as â stay.
TEST(Rutinler, TurkishLettersRemoved)
{
    EXPECT_EQ(TurkceKaraktersiz(u"ıİğĞşŞçÇüÜöÖ"), QStringLiteral("iIgGsScCuUoO"));
    EXPECT_EQ(TurkceKaraktersiz(u"Şükrü Öztürk, Iğdır"), QStringLiteral("Sukru Ozturk, Igdir"));
    EXPECT_EQ(TurkceKaraktersiz(u"âÂ 12"), QStringLiteral("âÂ 12"));
}
