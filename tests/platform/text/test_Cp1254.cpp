/*
 * Checks the conversion between QString and the single-byte Turkish code page. Every byte must
 * survive a trip to text and back. Any character the page lacks becomes one question mark. The
 * single-character and text-returning helpers must agree with the byte functions.
 */
#include "platform/text/Cp1254.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Cp1254, EveryByteRoundTrips)
{
    // Each of the 256 bytes must decode to exactly one UTF-16 unit and encode back to itself, so
    // no two bytes share a character.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char byte = static_cast<char>(b);
        const QString text = fromCp1254(QByteArrayView(&byte, 1));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(toCp1254(text), QByteArray(1, byte));
    }
}

TEST(Cp1254, TurkishLettersAndSpecials)
{
    // In the rows, a surrogate pair is one character and gives one '?', and an unpaired surrogate
    // also gives one.
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"upper letters", QStringLiteral("ĞÜŞİÖÇ"), QByteArray("\xD0\xDC\xDE\xDD\xD6\xC7")},
        {"lower letters", QStringLiteral("ğüşıöç"), QByteArray("\xF0\xFC\xFE\xFD\xF6\xE7")},
        {"euro and quotes", QStringLiteral("€“”…"), QByteArray("\x80\x93\x94\x85")},
        {"ascii", QStringLiteral("Ytl 12,50"), QByteArray("Ytl 12,50")},
        {"latin-1 letters that Turkish replaced", QStringLiteral("ÐÝÞðýþ"), QByteArray("??????")},
        {"outside the code page", QStringLiteral("漢a"), QByteArray("?a")},
        {"a character of two units is one", QStringLiteral("a😀😀b"), QByteArray("a??b")},
        {"lira sign, Greek and Cyrillic", QStringLiteral("₺Ωж"), QByteArray("???")},
        {"a lone surrogate", QString(QChar(0xD83D)) + u'x', QByteArray("?x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toCp1254(c.text), c.bytes);
    }
    EXPECT_EQ(fromCp1254(QByteArray("\xD0\xDD\xDE\xF0\xFD\xFE\x80")), QStringLiteral("ĞİŞğış€"));
}

TEST(Cp1254, TextAsTheCodePageHoldsIt)
{
    // toCp1254Text keeps the result as a QString but puts '?' wherever the byte conversion would.
    EXPECT_EQ(toCp1254Text(QStringLiteral("Şeker漢")), QStringLiteral("Şeker?"));
    EXPECT_EQ(toCp1254Text(QStringLiteral("😀 ₺")), QStringLiteral("? ?"));
    EXPECT_TRUE(isCp1254(QChar(0x0130)));
    EXPECT_FALSE(isCp1254(QChar(0x00DD)));
    EXPECT_EQ(toCp1254Char(QChar(0x20AC)), '\x80');
    EXPECT_EQ(fromCp1254Char(0x9F), QChar(0x0178));
}
