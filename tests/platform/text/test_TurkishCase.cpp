/*
 * Checks the case conversions. turkishUpper and turkishLower map dotted and dotless i to their
 * Turkish partners and keep the string length unchanged. asciiUpper, asciiLower, sameIdentifier
 * and compareIdentifiers fold only A to Z, so identifiers compare the same whatever letters the
 * data holds.
 */
#include "platform/text/TurkishCase.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(TurkishCase, UpperAndLower)
{
    struct Case {
        const char* name;
        QString lower;
        QString upper;
    } cases[] = {
        {"dotted i", QStringLiteral("istanbul"), QStringLiteral("İSTANBUL")},
        {"dotless i", QStringLiteral("ığdır"), QStringLiteral("IĞDIR")},
        {"all national letters", QStringLiteral("çğıöşü"), QStringLiteral("ÇĞIÖŞÜ")},
        {"digits and signs", QStringLiteral("12,5 ytl-"), QStringLiteral("12,5 YTL-")},
        {"other letters of the code page", QStringLiteral("šœÿ"), QStringLiteral("ŠŒŸ")},
    };
    // Every pair is checked both ways, so each mapping must round-trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(turkishUpper(c.lower), c.upper);
        EXPECT_EQ(turkishLower(c.upper), c.lower);
    }
}

TEST(TurkishCase, LengthNeverChanges)
{
    // Full Unicode case mapping would turn ß into SS and İ into i + combining dot.
    EXPECT_EQ(turkishUpper(QStringLiteral("ß")), QStringLiteral("ß"));
    EXPECT_EQ(turkishLower(QStringLiteral("İ")).size(), 1);
    EXPECT_EQ(turkishUpper(QStringLiteral("µ")), QStringLiteral("µ"));
}

TEST(TurkishCase, IdentifiersFoldAsciiOnly)
{
    // ı and İ pass through untouched because only ASCII letters fold.
    EXPECT_EQ(asciiUpper(QStringLiteral("tutarı i")), QStringLiteral("TUTARı I"));
    EXPECT_EQ(asciiLower(QStringLiteral("TUTARI İ")), QStringLiteral("tutari İ"));
    EXPECT_TRUE(sameIdentifier(u"QryCariRapor.Tutar", u"QRYCARIRAPOR.TUTAR"));
    EXPECT_FALSE(sameIdentifier(u"ı", u"I"));
    EXPECT_FALSE(sameIdentifier(u"ab", u"abc"));
    // compareIdentifiers returns a sign like strcmp, and a shorter prefix sorts first.
    EXPECT_LT(compareIdentifiers(u"abc", u"ABD"), 0);
    EXPECT_GT(compareIdentifiers(u"abcd", u"ABC"), 0);
    EXPECT_EQ(compareIdentifiers(u"Sum", u"SUM"), 0);
}
