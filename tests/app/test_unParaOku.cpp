/*
 * Checks the Turkish number-to-words routines against fixed cases and against referenceWords, an
 * arithmetic restatement of the same rules. UcHaneYaziya is tested on three-character groups, and
 * SayiyiYaziyaCevir on whole numbers. YaziylaYaz is tested on money amounts: it writes "-Ytl" and,
 * when the kuruş part is not zero, a dash, the kuruş words and "-Ykr". Words are joined with no
 * spaces, and zero gives an empty string rather than a word. Both randomised tests use fixed
 * seeds, so a failing value is reproduced on every run.
 */
#include "app/Rutinler.h"
#include "app/unParaOku.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// An independent statement of the rules: the number split into groups of three by arithmetic,
// each group hundreds + tens + units, then the group name; one thousand is "Bin".
QString referenceWords(unsigned long long n)
{
    static const char16_t* const units[] = {u"", u"Bir", u"İki", u"Üç", u"Dört",
                                             u"Beş", u"Altı", u"Yedi", u"Sekiz", u"Dokuz"};
    static const char16_t* const tens[] = {u"", u"On", u"Yirmi", u"Otuz", u"Kırk",
                                            u"Elli", u"Altmış", u"Yetmiş", u"Seksen", u"Doksan"};
    static const char16_t* const names[] = {u"", u"Bin", u"Milyon", u"Milyar", u"Trilyon"};
    // The remainder keeps at most five groups, one for each entry of names; for example
    // 1234567890123456 becomes 234567890123456.
    n %= 1000000000000000ULL;  // only the last fifteen digits are read
    QString result;
    // Groups are read from the lowest upward and each one is prepended, so the highest group ends
    // up first.
    for (int i = 0; i < 5; ++i, n /= 1000) {
        const unsigned g = static_cast<unsigned>(n % 1000);
        if (g == 0)
            continue;
        QString words;
        // Only a lone one in the thousands group drops "Bir". For 1001000 this group gives "Bin"
        // and the millions group gives "BirMilyon", so the result is "BirMilyonBin".
        if (i == 1 && g == 1) {
            words = QStringLiteral("Bin");
        } else {
            const unsigned h = g / 100;
            // A hundreds digit of one writes plain "Yüz", while two or more puts the digit word in
            // front, so 210 gives "İkiYüzOn".
            if (h >= 1)
                words += (h >= 2 ? QString::fromUtf16(units[h]) : QString()) + QStringLiteral("Yüz");
            // Empty table entries make a zero tens or units digit add nothing, and zero groups
            // were skipped above, so 2000 gives "İkiBin" with nothing after it.
            words += QString::fromUtf16(tens[g / 10 % 10]) + QString::fromUtf16(units[g % 10]) +
                     QString::fromUtf16(names[i]);
        }
        result = words + result;
    }
    return result;
}

}  // namespace

// The expected results read the group from the right and stop at the first non-digit. So "1-5"
// keeps only the units, and a group whose units character is missing or not a digit yields
// nothing.
TEST(unParaOku, GroupOfThree)
{
    struct Case {
        const char16_t* group;
        QString expected;
    } cases[] = {
        {u"000", QString()},
        {u"101", QStringLiteral("YüzBir")},
        {u"210", QStringLiteral("İkiYüzOn")},
        {u"999", QStringLiteral("DokuzYüzDoksanDokuz")},
        {u"015", QStringLiteral("OnBeş")},
        {u"1-5", QStringLiteral("Beş")},        // a non-digit stops the reading
        {u"-15", QStringLiteral("OnBeş")},
        {u"12x", QString()},
        {u"12", QString()},                     // too short: no units digit
        {u"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.group).toStdString());
        // QStringView wraps the char16_t literal, so the function sees exactly the characters
        // listed, including the short and empty groups.
        EXPECT_EQ(UcHaneYaziya(QStringView(c.group)), c.expected);
    }
}

// 1e15 and 1e20 are exact doubles whose last fifteen digits are all zero, so like 0 they expect an
// empty string.
TEST(unParaOku, WholeNumbers)
{
    struct Case {
        double number;
        QString expected;
    } cases[] = {
        {0, QString()},
        {215, QStringLiteral("İkiYüzOnBeş")},
        {1000, QStringLiteral("Bin")},
        {1001, QStringLiteral("BinBir")},
        {2000, QStringLiteral("İkiBin")},
        {100, QStringLiteral("Yüz")},
        {1000000, QStringLiteral("BirMilyon")},
        {1001000, QStringLiteral("BirMilyonBin")},
        {1000000000, QStringLiteral("BirMilyar")},
        {1e12, QStringLiteral("BirTrilyon")},
        {999999999999999.0, QStringLiteral("DokuzYüzDoksanDokuzTrilyonDokuzYüzDoksanDokuzMilyar"
                                           "DokuzYüzDoksanDokuzMilyonDokuzYüzDoksanDokuzBin"
                                           "DokuzYüzDoksanDokuz")},
        {1e15, QString()},                                 // leading digits are lost
        {1234567890123456.0, referenceWords(234567890123456ULL)},
        {1e20, QString()},                                 // still only the last 15 digits
        {2.5, QStringLiteral("Üç")},                       // rounded halves away from zero
        {-215, QStringLiteral("İkiYüzOnBeş")},             // the sign is not written
        {-1000, QStringLiteral("Bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(SayiyiYaziyaCevir(c.number), c.expected);
    }
}

TEST(unParaOku, AgreesWithTheRulesOnABroadSample)
{
    // Every value up to 21000 is checked, which covers every single group and every thousands
    // group up to twenty-one.
    for (unsigned long long n = 0; n <= 21000; ++n)
        ASSERT_EQ(SayiyiYaziyaCevir(static_cast<double>(n)), referenceWords(n)) << n;

    std::vector<unsigned long long> values;
    // Values near each power of ten from 1 to 1e14, times patterns such as 11, 101 and 1001, probe
    // the group boundaries. With p=1, m=1, d=-1 the value is 0, and products such as 1e14 times
    // 1001 exceed fifteen digits and are skipped below.
    for (unsigned long long p = 1; p <= 100000000000000ULL; p *= 10)
        for (unsigned long long m : {1ULL, 2ULL, 10ULL, 11ULL, 100ULL, 101ULL, 999ULL, 1001ULL})
            for (long long d : {-1LL, 0LL, 1LL})
                values.push_back(p * m + d);
    std::mt19937_64 random(20061);
    for (int i = 0; i < 200000; ++i) {
        // spread over every magnitude, with zero groups common
        const int digits = 1 + static_cast<int>(random() % 15);
        unsigned long long n = 0;
        for (int k = 0; k < digits; ++k)
            n = n * 10 + (random() % 3 == 0 ? 0 : random() % 10);
        values.push_back(n);
    }
    for (unsigned long long n : values) {
        // Longer values are skipped. Every kept value is below 2^53, so it converts to double
        // exactly.
        if (n >= 1000000000000000ULL)
            continue;
        ASSERT_EQ(SayiyiYaziyaCevir(static_cast<double>(n)), referenceWords(n)) << n;
    }
}

// For example 9.999 rounds to 1000 kuruş and gives "On-Ytl" with no kuruş part, and 0.005 rounds
// to one kuruş. When there are no lira, the text starts with "-Ytl" with nothing before it.
TEST(YaziylaYaz, Amounts)
{
    struct Case {
        double amount;
        QString expected;
    } cases[] = {
        {1250, QStringLiteral("BinİkiYüzElli-Ytl")},
        {215.5, QStringLiteral("İkiYüzOnBeş-Ytl-Elli-Ykr")},
        {1000000, QStringLiteral("BirMilyon-Ytl")},
        {0.75, QStringLiteral("-Ytl-YetmişBeş-Ykr")},
        {2001.07, QStringLiteral("İkiBinBir-Ytl-Yedi-Ykr")},
        {1000, QStringLiteral("Bin-Ytl")},
        {2000, QStringLiteral("İkiBin-Ytl")},
        {1001, QStringLiteral("BinBir-Ytl")},
        {100, QStringLiteral("Yüz-Ytl")},
        {0, QStringLiteral("-Ytl")},
        {12.5, QStringLiteral("Onİki-Ytl-Elli-Ykr")},
        // Lira and kuruş come from the amount rounded to kuruş.
        {9.999, QStringLiteral("On-Ytl")},
        {2.001, QStringLiteral("İki-Ytl")},
        {0.004, QStringLiteral("-Ytl")},
        {0.005, QStringLiteral("-Ytl-Bir-Ykr")},
        {10.2, QStringLiteral("On-Ytl-Yirmi-Ykr")},
        {1.115, QStringLiteral("Bir-Ytl-OnBir-Ykr")},  // stored just below the half
        {99.995, QStringLiteral("Yüz-Ytl")},
        {-12.5, QStringLiteral("Onİki-Ytl-Elli-Ykr")},
        {1e20, QStringLiteral("-Ytl")},                // only the last fifteen digits are read
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("-Ytl")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(YaziylaYaz(c.amount), c.expected);
    }
}

TEST(YaziylaYaz, AgreesWithTheRulesOnManyAmounts)
{
    std::mt19937_64 random(1106);
    for (int i = 0; i < 100000; ++i) {
        // amounts in whole kuruş up to ten thousand billion lira
        const unsigned long long kurus = random() % 100000000000000ULL >> (random() % 40);
        const double amount = static_cast<double>(kurus) / 100.0;
        // The expected text is built from the integer kuruş count, so YaziylaYaz must recover that
        // exact count from kurus/100.0; for example 21550 kuruş expects
        // "İkiYüzOnBeş-Ytl-Elli-Ykr".
        QString expected = referenceWords(kurus / 100) + QStringLiteral("-Ytl");
        // The kuruş part runs from 1 to 99, so only the tens and units rules apply to it; 7 gives
        // "Yedi".
        if (kurus % 100 != 0)
            expected += u'-' + referenceWords(kurus % 100) + QStringLiteral("-Ykr");
        ASSERT_EQ(YaziylaYaz(amount), expected) << kurus;
    }
}
