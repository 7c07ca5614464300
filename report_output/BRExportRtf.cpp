// The RTF filter: the document head at Start, one paragraph per occupied line at EndPage.
#include "report_output/BRExport.h"

#include "platform/text/Cp1254.h"
#include "platform/text/Rounding.h"

#include <algorithm>
#include <array>

namespace {

using platform::gdi::ColorRef;
using platform::text::roundEven;

// Colour table entries 1 to 17, after black at entry 0. Because find takes the first match, the
// repeated 0xC0C0C0 and 0x808080 always map to their earlier positions.
constexpr std::array<ColorRef, 17> kColors = {
    0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF,
    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xC0C0C0, 0x808080, 0xFFFFFF};

// Indexed by the font's family code; see BRInstalledFonts' Family values.
constexpr std::array<const char *, 8> kFamilyWords = {
    "\\fnil", "\\froman", "\\fswiss", "\\fmodern", "\\fscript", "\\fdecor", "\\ftech", "\\fbidi"};

// Correction of the space before a paragraph, twips.
constexpr int kSpaceBeforeCorrection = 50;
// With 254 native units per inch a native unit is 1440/254 ≈ 5.669 twips; for example, 100 units
// round to 567 twips.
constexpr long double kTwipsPerInch = 1440;
constexpr long double kNativePerInch = 254;

QString number(long long value)
{
    return QString::number(value);
}

} // namespace

QString BRRTFEscape(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            // Letters beyond ASCII as escapes of the document's code page (\ansicpg1254),
            // which every reader understands; others as Unicode with "?" for old readers.
            if (platform::text::isCp1254(c))
                result += QStringLiteral("\\'")
                    + QString::number(uint(quint8(platform::text::toCp1254Char(c))), 16).rightJustified(2, u'0');
            else
                result += QStringLiteral("\\u") + QString::number(int(qint16(c.unicode()))) + u'?';
            continue;
        }
        // Only these three ASCII characters are special in RTF text; each is escaped by a leading
        // backslash.
        if (c == u'\\' || c == u'{' || c == u'}')
            result += u'\\';
        result += c;
    }
    return result;
}

// The colour words are given only for plain RGB values found in kColors: 0x000080 gives "\cf1 "
// (position 0 plus the black entry). Any high byte set, or an unlisted colour, gives an empty
// string, so the text keeps the default colour.
QString BRRTFColorWord(ColorRef color)
{
    const auto it = std::find(kColors.begin(), kColors.end(), color & 0x00FFFFFF);
    if ((color & 0xFF000000) != 0 || it == kColors.end())
        return {};
    return QStringLiteral("\\cf%1 ").arg(int(it - kColors.begin()) + 1);
}

QString BRRTFColorTableEntry(ColorRef color)
{
    return QStringLiteral("\\red%1\\green%2\\blue%3;")
        .arg(platform::gdi::redOf(color))
        .arg(platform::gdi::greenOf(color))
        .arg(platform::gdi::blueOf(color));
}

// upper_bound places an item after any with the same X, so texts at one position keep the order
// they arrived in.
void TBRRTFLineItem::Insert(TBRRTFItem item)
{
    const auto at = std::upper_bound(Items.begin(), Items.end(), item.X,
                                     [](long double x, const TBRRTFItem &other) { return x < other.X; });
    Items.insert(at, std::move(item));
}

// The font source is a function pointer, so the font list can come from elsewhere than Fontconfig.
TBRRTFExportFilter::TBRRTFExportFilter(const QString &fileName)
    : TBRFileExportFilter(fileName)
    , m_fontSource(&BRInstalledFonts)
{
}

TBRRTFExportFilter::~TBRRTFExportFilter() = default;

QString TBRRTFExportFilter::Description() const { return QStringLiteral("RTF Export filter"); }
QString TBRRTFExportFilter::FileExtension() const { return QStringLiteral("RTF"); }
QString TBRRTFExportFilter::FilterName() const { return QStringLiteral("Word Dosyası"); }

void TBRRTFExportFilter::Start(int paperWidth, int paperHeight, const platform::gdi::Font &font)
{
    Q_UNUSED(paperWidth);
    // A second Start writes nothing more and does not reach the base class Start.
    if (m_started)
        return;
    m_started = true;

    const TBRExportReportInfo info = ReportInfo();
    if (info.HasPage) {
        const long double twips = kTwipsPerInch / kNativePerInch;
        m_paperHeight = info.PageLength * twips;
        m_paperWidth = info.PageWidth * twips;
        m_topMargin = info.TopMargin * twips;
        m_bottomMargin = info.BottomMargin * twips;
        m_leftMargin = info.LeftMargin * twips;
        m_rightMargin = info.RightMargin * twips;
        m_landscape = info.Landscape;
    }

    // The order of m_fonts fixes the \fN numbers that fontIndex later returns.
    m_fonts = m_fontSource ? m_fontSource() : TBRRTFFontList();
    CreateFile(FileName());
    m_pageWritten = false;

    // A line is one point high (254/72 ≈ 3.528 native units); paperHeight 2970 gives 2970/3.528 ≈
    // 841.9, which rounds to 842 lines.
    m_lineHeight = 254.0L / 72.0L;
    m_lineCount = int(roundEven(paperHeight / m_lineHeight));

    // The code page is named so that readers without a Turkish system setting read the
    // single-byte text right.
    QString header = QStringLiteral("{\\rtf1\\ansi\\ansicpg1254\\deff0\\deftab720");
    // Paper size words are written only when the report gave a page length. Margins are always
    // written, from whatever the members hold.
    if (m_paperHeight > 0) {
        header += QStringLiteral("\\paperh") + number(roundEven(m_paperHeight))
            + QStringLiteral("\\paperw") + number(roundEven(m_paperWidth))
            + QStringLiteral("\\psz") + number(info.PaperSize);
    }
    header += QStringLiteral("\\margl") + number(roundEven(m_leftMargin))
        + QStringLiteral("\\margr") + number(roundEven(m_rightMargin))
        + QStringLiteral("\\margt") + number(roundEven(m_topMargin))
        + QStringLiteral("\\margb") + number(roundEven(m_bottomMargin));
    if (m_landscape)
        header += QStringLiteral("\\landscape");

    QString fontTable = QStringLiteral("{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        const TBRRTFFont &entry = m_fonts[i];
        fontTable += QStringLiteral("{\\f") + number(i);
        // Codes outside the word table write no family word.
        if (entry.Family >= 0 && entry.Family < int(kFamilyWords.size()))
            fontTable += QLatin1String(kFamilyWords[std::size_t(entry.Family)]);
        fontTable += u' ' + BRRTFEscape(entry.Name) + QStringLiteral(";}");
    }
    fontTable += u'}';

    // Black comes first so that kColors[i] is colour table entry i+1, the number BRRTFColorWord
    // writes.
    QString colorTable = QStringLiteral("{\\colortbl") + BRRTFColorTableEntry(platform::gdi::kBlack);
    for (const ColorRef color : kColors)
        colorTable += BRRTFColorTableEntry(color);
    colorTable += u'}';

    // The group opened by {\rtf1 stays open across all pages; Finish closes it.
    WriteLine(header + fontTable);
    WriteLine(colorTable);
    WriteLine(QStringLiteral("\\deflang1033"));

    TBRFileExportFilter::Start(paperWidth, paperHeight, font);
}

void TBRRTFExportFilter::NewPage()
{
    // Each page starts with one empty slot per line; a negative line count gives no slots, so
    // every text is dropped.
    m_lines.assign(std::size_t(std::max(m_lineCount, 0)), TBRRTFLineItem());
    TBRFileExportFilter::NewPage();
}

// Returns -1 when the name is not in the font table; the item then writes no \f word and uses the
// default font.
int TBRRTFExportFilter::fontIndex(const QString &name) const
{
    for (int i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TBRRTFExportFilter::TextOut(long double x, long double y, const platform::gdi::Font &font,
                                 platform::gdi::ColorRef, TAlignment alignment, const QString &text)
{
    TBRRTFItem item;
    item.Color = font.color;
    item.Bold = font.bold;
    item.Italic = font.italic;
    item.Underline = font.underline;
    item.StrikeOut = font.strikeOut;
    // \fs counts half-points, so a 10-point font becomes 20.
    item.Size = font.size * 2;
    item.FontIndex = fontIndex(font.name);
    item.X = x;
    item.Y = y;
    item.Alignment = alignment;
    item.Text = BRRTFEscape(text);

    const long long line = roundEven(y / m_lineHeight);
    if (line < 0 || line >= m_lineCount || line >= (long long)m_lines.size())
        return; // outside the page's lines
    m_lines[std::size_t(line)].Insert(std::move(item));
}

void TBRRTFExportFilter::EndPage()
{
    // m_pageWritten is set only once a line is actually written, so no page break comes before the
    // first page that has text.
    if (m_pageWritten)
        WriteLine(QStringLiteral("{\\page }"));

    // The top margin is converted back to native units so that the first paragraph's spacing is
    // measured from the margin.
    long double lastY = m_topMargin / kTwipsPerInch * kNativePerInch;
    int largestSize = 0; // half-points, kept over the lines of the page
    for (const TBRRTFLineItem &line : m_lines) {
        QString tabs;
        QString body;
        bool first = true;
        for (const TBRRTFItem &item : line.Items) {
            if (first) {
                first = false;
                tabs = QStringLiteral("\\pard\\plain");
                // One half-point is 10 twips. With the item at Y=200, lastY=100 and
                // largestSize=20, the spacing is 567-200-50=317, giving \sb317. largestSize is
                // raised only after this step, so the page's first line subtracts no font height.
                const long long space = roundEven((item.Y - lastY) * kTwipsPerInch / kNativePerInch)
                    - largestSize * 10 - kSpaceBeforeCorrection;
                if (space > 0)
                    tabs += QStringLiteral("\\sb") + number(space);
            }
            largestSize = std::max(largestSize, item.Size);
            lastY = std::max(lastY, item.Y);

            // Tab stops are relative to the left margin, plus 20 twips: X=300 with a 1134-twip
            // margin gives round(1700.8-1134)+20=587.
            const long long tab =
                roundEven(item.X * kTwipsPerInch / kNativePerInch - m_leftMargin) + 20;
            // An alignment not listed here writes no tab kind word, so RTF treats that stop as
            // left-aligned.
            switch (item.Alignment) {
            case taLeftJustify: tabs += QStringLiteral("\\tql"); break;
            case taRightJustify: tabs += QStringLiteral("\\tqr"); break;
            case taCenter: tabs += QStringLiteral("\\tqc"); break;
            }
            tabs += QStringLiteral("\\tx") + number(tab);

            // Each item moves to its own tab stop; \plain clears the previous item's character
            // formatting.
            body += QStringLiteral("\\tab\\plain");
            if (item.FontIndex >= 0)
                body += QStringLiteral("\\f") + number(item.FontIndex);
            body += QStringLiteral("\\fs") + number(item.Size);
            if (item.Bold)
                body += QStringLiteral("\\b");
            if (item.Italic)
                body += QStringLiteral("\\i");
            if (item.Underline)
                body += QStringLiteral("\\ul");
            if (item.StrikeOut)
                body += QStringLiteral("\\strike");
            // The colour word's own blank ends the control words; the separating blank below
            // would otherwise become a leading blank of the text.
            body += BRRTFColorWord(item.Color).trimmed();
            body += u' ' + item.Text;
        }
        // A line with no items writes nothing, so empty lines add no paragraphs.
        if (!body.isEmpty()) {
            WriteLine(tabs);
            // The paragraph mark sits in a half-point font, so it adds next to nothing to the
            // line's height.
            WriteLine(QStringLiteral("{\\plain") + body + QStringLiteral("{\\fs1\\par}}"));
            m_pageWritten = true;
        }
    }
    TBRFileExportFilter::EndPage();
}

void TBRRTFExportFilter::Finish()
{
    m_lines.clear();
    TBRFileExportFilter::Finish();
    // If Start never created the file, no closing brace is written.
    if (FileOpen()) {
        WriteLine(QStringLiteral("\\par }"));
        CloseFile();
    }
}
