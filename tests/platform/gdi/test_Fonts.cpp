// Fonts: Windows face names land on metric-compatible faces, and measuring at the 96-dpi
// reference gives the same integers every time.

#include "platform/gdi/Fonts.h"

#include <gtest/gtest.h>

using namespace platform::gdi;

TEST(Fonts, UsualWindowsFacesResolveToLiberation)
{
    struct Case {
        const char *face;
        bool bold;
        bool italic;
        const char *family;
        const char *fileFragment;
    };
    const Case cases[] = {
        {"Arial", false, false, "Liberation Sans", "LiberationSans-Regular"},
        {"Arial", true, false, "Liberation Sans", "LiberationSans-Bold"},
        {"Arial", true, true, "Liberation Sans", "LiberationSans-BoldItalic"},
        {"Times New Roman", false, false, "Liberation Serif", "LiberationSerif-Regular"},
        {"times new roman", false, true, "Liberation Serif", "LiberationSerif-Italic"},
        {"Courier New", false, false, "Liberation Mono", "LiberationMono-Regular"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        const ResolvedFont r = FontLibrary::system().resolve(QString::fromUtf8(c.face), c.bold, c.italic);
        EXPECT_EQ(r.familyName, QString::fromUtf8(c.family));
        EXPECT_TRUE(r.filePath.contains(QString::fromUtf8(c.fileFragment))) << r.filePath.toStdString();
        EXPECT_FALSE(r.syntheticBold);
        EXPECT_FALSE(r.syntheticItalic);
    }
}

TEST(Fonts, HeightFromPointsFollowsTheDeviceResolution)
{
    Font f;
    f.size = 10;
    EXPECT_EQ(f.heightAt(96), -13);  // 13.33
    EXPECT_EQ(f.heightAt(600), -83); // 83.33
    f.size = 12;
    EXPECT_EQ(f.heightAt(96), -16);
    f.height = 20; // an explicit cell height wins
    EXPECT_EQ(f.heightAt(600), 20);
}

TEST(Fonts, MetricsAndWidthsAtTheReferenceScreen)
{
    const TextMeasurer m(96);
    Font arial;
    arial.size = 10;
    const FontMetrics fm = m.metrics(arial);
    // Liberation Sans at a 13-pixel em: winAscent 1854 and winDescent 434 of 2048 units.
    EXPECT_EQ(fm.ascent, 12);
    EXPECT_EQ(fm.descent, 3);
    EXPECT_EQ(fm.height, 15);
    EXPECT_EQ(fm.internalLeading, 2);
    EXPECT_EQ(m.textHeight(arial), fm.height);

    EXPECT_GT(m.textWidth(arial, u"W"), m.textWidth(arial, u"i"));
    EXPECT_EQ(m.textWidth(arial, u""), 0);
    const QString text = QStringLiteral("Toplam Tutar: 1.234,50");
    int sum = 0;
    for (int a : m.advances(arial, text))
        sum += a;
    EXPECT_EQ(sum, m.textWidth(arial, text));
    EXPECT_EQ(m.textExtent(arial, text), QSize(sum, fm.height));

    // A fixed-pitch face: every character the same advance.
    Font mono;
    mono.name = QStringLiteral("Courier New");
    mono.size = 10;
    const QList<int> adv = m.advances(mono, u"iWş.İ");
    for (int a : adv)
        EXPECT_EQ(a, adv.first());
    // A second measurer of its own library measures the same.
    FontLibrary own;
    EXPECT_EQ(TextMeasurer(96, &own).advances(arial, text), m.advances(arial, text));
    // A surrogate pair measures once, on its first unit.
    const QList<int> pair = m.advances(arial, QString::fromUcs4(U"a\U0001F600"));
    ASSERT_EQ(pair.size(), 3);
    EXPECT_EQ(pair.at(2), 0);
}

// A face is found by its name as spelled and its style: each spelling and style measures as
// it does on a library that never saw another, whatever was measured before it.
TEST(Fonts, EverySpellingAndStyleMeasuresAsOnAFreshLibrary)
{
    const QString text = QStringLiteral("Ağır İş Çeşmesi 1.234,50 WWii");
    struct Case {
        const char *name;
        const char *face;
        bool bold;
        bool italic;
    } cases[] = {{"regular", "Arial", false, false},
                 {"bold", "Arial", true, false},
                 {"capitals", "ARIAL", false, false},
                 {"bold italic capitals", "ARIAL", true, true},
                 {"blanks around", " arial ", false, true},
                 {"serif", "Times New Roman", false, false},
                 {"serif lower case", "times new roman", true, false},
                 {"fixed pitch", "Courier New", false, false},
                 {"unknown face", "Yok Böyle Bir Yazı", false, false},
                 {"regular again", "Arial", false, false}};
    FontLibrary shared;
    const TextMeasurer measurer(96, &shared);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        font.name = QString::fromUtf8(c.face);
        font.size = 10;
        font.bold = c.bold;
        font.italic = c.italic;
        FontLibrary fresh;
        EXPECT_EQ(measurer.advances(font, text), TextMeasurer(96, &fresh).advances(font, text));
        EXPECT_EQ(measurer.metrics(font).height, TextMeasurer(96, &fresh).metrics(font).height);
    }
    Font regular;
    regular.name = QStringLiteral("Arial");
    regular.size = 10;
    Font bold = regular;
    bold.bold = true;
    EXPECT_NE(measurer.textWidth(regular, text), measurer.textWidth(bold, text));
}

TEST(Fonts, FontFileAndOutlineMetricsForTheExports)
{
    Font f;
    f.name = QStringLiteral("Arial");
    f.bold = true;
    const QByteArray file = FontLibrary::system().fontFileData(f);
    ASSERT_GE(file.size(), 12);
    EXPECT_EQ(file.left(4), QByteArray("\x00\x01\x00\x00", 4)); // TrueType outlines

    OutlineMetrics om;
    ASSERT_TRUE(FontLibrary::system().outlineMetrics(f, 1024, om));
    EXPECT_EQ(om.firstChar, 32);
    EXPECT_EQ(om.lastChar, 255);
    EXPECT_GT(om.ascent, 0);
    EXPECT_LT(om.descent, 0);
    EXPECT_EQ(om.italicAngle, 0);
    EXPECT_EQ(om.unitsPerEm, 2048);
    EXPECT_LT(om.boundingBox.left(), 0);

    Font it = f;
    it.italic = true;
    ASSERT_TRUE(FontLibrary::system().outlineMetrics(it, 1024, om));
    EXPECT_LT(om.italicAngle, 0); // leaning right

    // Widths at a 1024-unit em: the space of Liberation Sans is 569/2048 of the em.
    const QList<int> w = FontLibrary::system().advanceWidths(Font{}, u" ", 1024);
    ASSERT_EQ(w.size(), 1);
    EXPECT_EQ(w.first(), 285);
}
