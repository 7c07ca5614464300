/*
 * Tests the registry of export filters and the base export filter. Three small subclasses each
 * supply a filter name and a file extension. BRExportFilterClassOf wraps each into a class record
 * that carries a class name and a factory. The library registers these records, drops exact
 * duplicates, removes entries by filter name, and builds a save-dialog filter string that pairs
 * each caption with a pattern. The last test drives the base filter through Start, the page and
 * output calls, and Finish, and checks that only Start and Finish change whether it reports itself
 * active.
 */
#include "report/BRExportIntf.h"

#include <gtest/gtest.h>

namespace {

// Overrides only the name and the extension. The inherited constructor takes the output file name,
// which a filter built through Create later reports from FileName.
class TextFilter : public TBRExportFilter
{
public:
    using TBRExportFilter::TBRExportFilter;
    QString FilterName() const override { return QStringLiteral("Metin Dosyası"); }
    QString FileExtension() const override { return QStringLiteral("TXT"); }
};

// Another class that happens to carry the same filter name.
class OtherTextFilter : public TextFilter
{
public:
    using TextFilter::TextFilter;
    // Only the extension differs from TextFilter, so the two entries share a filter name but are
    // told apart by their Extension field and class name.
    QString FileExtension() const override { return QStringLiteral("ASC"); }
};

class PdfFilter : public TBRExportFilter
{
public:
    using TBRExportFilter::TBRExportFilter;
    QString FilterName() const override { return QStringLiteral("PDF document"); }
    QString FileExtension() const override { return QStringLiteral("PDF"); }
};

// Class records built once at namespace scope. The class name given here is what the removal test
// reads back as ClassName.
const TBRExportFilterClass kText = BRExportFilterClassOf<TextFilter>(QStringLiteral("TextFilter"));
const TBRExportFilterClass kOtherText = BRExportFilterClassOf<OtherTextFilter>(QStringLiteral("OtherTextFilter"));
const TBRExportFilterClass kPdf = BRExportFilterClassOf<PdfFilter>(QStringLiteral("PdfFilter"));

} // namespace

TEST(TBRExportFilterLibrary, SaveDialogFilter)
{
    TBRExportFilterLibrary library;
    // An empty library still lists the native report format first. Registered filters therefore
    // begin at dialog entry 2 when entries are counted from 1.
    EXPECT_EQ(library.SaveDialogFilter(), QStringLiteral("BandReport Dosyası(*.BRP)|*.BRP"));
    library.AddFilter(kText);
    // Each added filter appends "|Name (*.EXT)|*.EXT" in the order it was added; these entries
    // have a blank before the parenthesis and the native entry has none.
    EXPECT_EQ(library.SaveDialogFilter(),
              QStringLiteral("BandReport Dosyası(*.BRP)|*.BRP|Metin Dosyası (*.TXT)|*.TXT"));
    library.AddFilter(kPdf);
    EXPECT_EQ(library.SaveDialogFilter(),
              QStringLiteral("BandReport Dosyası(*.BRP)|*.BRP|Metin Dosyası (*.TXT)|*.TXT|PDF document (*.PDF)|*.PDF"));
    // Dialog entry k (from 2) is registry entry k - 2.
    ASSERT_EQ(library.Filters().size(), 2u);
    // Dialog entry 3 maps to registry index 3 - 2 = 1, the PDF filter. Create builds an instance
    // that keeps the given file name.
    const auto made = library.Filters()[3 - 2].FilterClass.Create(QStringLiteral("/tmp/x.pdf"));
    EXPECT_EQ(made->FilterName(), QStringLiteral("PDF document"));
    EXPECT_EQ(made->FileName(), QStringLiteral("/tmp/x.pdf"));
}

TEST(TBRExportFilterLibrary, DuplicatesAndRemoval)
{
    TBRExportFilterLibrary library;
    library.AddFilter(kText);
    // Adding the same class record a second time leaves a single entry.
    library.AddFilter(kText);
    ASSERT_EQ(library.Filters().size(), 1u);

    library.AddFilter(kOtherText); // same filter name, other class: both stay
    library.AddFilter(kPdf);
    ASSERT_EQ(library.Filters().size(), 3u);
    // Entries keep the order they were added in, so index 1 is OtherTextFilter and stores its own
    // extension.
    EXPECT_EQ(library.Filters()[1].Extension, QStringLiteral("ASC"));

    // Removing either removes the first entry of that filter name.
    library.RemoveFilter(kOtherText);
    ASSERT_EQ(library.Filters().size(), 2u);
    // The text entry that survives is OtherTextFilter itself, so the removal dropped TextFilter,
    // the first entry with that name.
    EXPECT_EQ(library.Filters()[0].FilterClass.ClassName, QStringLiteral("OtherTextFilter"));
    EXPECT_EQ(library.Filters()[1].FilterClass.ClassName, QStringLiteral("PdfFilter"));
    // This removes OtherTextFilter's entry, now the only one left with the text filter's name.
    library.RemoveFilter(kText);
    library.RemoveFilter(kText); // nothing left of that name: no effect
    ASSERT_EQ(library.Filters().size(), 1u);
    EXPECT_EQ(library.Filters()[0].FilterName, QStringLiteral("PDF document"));
}

TEST(TBRExportFilter, BaseIsActiveOnlyBetweenStartAndFinish)
{
    // The base class can be built on its own. Its name, description and empty extension are fixed
    // defaults, and it starts with no owner and no printer.
    TBRExportFilter filter(QStringLiteral("out"));
    EXPECT_EQ(filter.Description(), QStringLiteral("Abstract non-working export filter"));
    EXPECT_EQ(filter.FilterName(), QStringLiteral("Abstract filter"));
    EXPECT_TRUE(filter.FileExtension().isEmpty());
    EXPECT_FALSE(filter.FullPageHeight());
    EXPECT_FALSE(filter.Active());
    EXPECT_EQ(filter.Owner(), nullptr);
    EXPECT_EQ(filter.Printer(), nullptr);
    // Start takes a page width, a page height and a font. Until Finish, the filter stays active;
    // the output calls in between, even with null graphic and band pointers, leave that state
    // unchanged.
    filter.Start(2100, 2970, platform::gdi::Font{});
    EXPECT_TRUE(filter.Active());
    filter.NewPage();
    filter.TextOut(10, 20, platform::gdi::Font{}, platform::gdi::kWhite, taCenter, QStringLiteral("x"));
    filter.AcceptGraphic(1, 2, nullptr);
    filter.AcceptBand(nullptr, 1, 2, 3);
    filter.EndPage();
    EXPECT_TRUE(filter.Active());
    filter.Finish();
    EXPECT_FALSE(filter.Active());
}
