// Random patterns and texts from the characters the pattern languages give meaning to: no
// function may crash, read out of bounds or throw anything but ConvertError.
#include "platform/text/Format.h"

#include <gtest/gtest.h>
#include <random>

using namespace platform::text;

namespace {

// Builds a string of 0 to maxLength characters drawn from alphabet; the modulo keeps both the
// length and each index in range.
QString randomText(std::mt19937& random, QStringView alphabet, int maxLength)
{
    QString s;
    const int n = static_cast<int>(random() % (maxLength + 1));
    for (int i = 0; i < n; ++i)
        s += alphabet[random() % alphabet.size()];
    return s;
}

}  // namespace

TEST(Robustness, RandomMasksAndPatterns)
{
    // A fixed seed makes every run replay the same inputs, so a pattern printed by a failing
    // expectation can be reproduced.
    std::mt19937 random(4711);
    const long double values[] = {0.0L, -0.0L, 1.5L, -2.5L, 1234567.891L, 1e-30L, -1e30L,
                                  0.005L, 999.9995L, 1e300L};
    // The moments include year 1 and a null QDateTime, to reach the edges of date formatting.
    const QDateTime moments[] = {QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9, 45)),
                                 QDateTime(QDate(1, 1, 1), QTime(0, 0)), QDateTime()};
    for (int i = 0; i < 20000; ++i) {
        const QString mask = randomText(random, u"0#.,;Ee+-'\"x ", 14);
        for (long double v : values)
            EXPECT_NO_THROW(formatFloat(mask, v)) << mask.toStdString();
        const QString pattern = randomText(random, u"cdmyhnsztapAM/:'\" x", 14);
        for (const QDateTime& m : moments)
            EXPECT_NO_THROW(formatDateTime(pattern, m)) << pattern.toStdString();
        const QString directive = randomText(random, u"%-.*:0123456789dufegnmsx ", 10);
        EXPECT_NO_THROW(tryFormat(directive, {1, 2.5, QStringLiteral("a")})) << directive.toStdString();
        const QString text = randomText(random, u"0123456789,.:-+eE $xÖSPAM", 16);
        EXPECT_NO_THROW(textToFloat(text));
        EXPECT_NO_THROW(textToInt64(text));
        EXPECT_NO_THROW(textToDateTime(text, Regional{}, 2007));
    }
}

TEST(Robustness, ExtremeSizes)
{
    // Very long masks and precisions stay bounded.
    EXPECT_EQ(formatFloat(QString(300, u'0'), 5).size(), 300);
    // The 0. prefix plus 300 zeros gives 302 characters: the mask, not the value, sets the length.
    EXPECT_EQ(formatFloat(QStringLiteral("0.") + QString(300, u'0'), 0.5).size(), 302);
    // A width this large is refused rather than allocated.
    EXPECT_FALSE(tryFormat(u"%999999999d", {1}).has_value());
    // The precision is capped, so %.99f yields only 18 decimals.
    EXPECT_EQ(tryFormat(u"%.99f", {1.0}).value(), QStringLiteral("1,") + QString(18, u'0'));
}
