// The plain-text filter: texts merged into character lines, non-empty lines written per page.
#include "report_output/BRExport.h"

#include "platform/text/Cp1254.h"
#include "platform/text/Rounding.h"

#include <algorithm>

namespace {

// A character is as wide as the font height divided by this.
constexpr long double kCharWidthDivisor = 1.7L;

} // namespace

TBRAsciiExportFilter::TBRAsciiExportFilter(const QString &fileName)
    : TBRFileExportFilter(fileName)
{
}

TBRAsciiExportFilter::~TBRAsciiExportFilter() = default;

QString TBRAsciiExportFilter::Description() const { return QStringLiteral("Text export (ASCII) filter"); }
QString TBRAsciiExportFilter::FileExtension() const { return QStringLiteral("TXT"); }
QString TBRAsciiExportFilter::FilterName() const { return QStringLiteral("Metin Dosyası"); }

void TBRAsciiExportFilter::Start(int paperWidth, int paperHeight, const platform::gdi::Font &font)
{
    if (!FileOpen())
        CreateFile(FileName());
    // A size below one point counts as one point.
    m_lineHeight = std::max(font.size, 1) * 254.0L / 72.0L;
    m_charWidth = m_lineHeight;
    m_lineCount = int(platform::text::roundEven(paperHeight / m_lineHeight));
    TBRFileExportFilter::Start(paperWidth, paperHeight, font);
}

void TBRAsciiExportFilter::NewPage()
{
    m_lines.clear();
    TBRFileExportFilter::NewPage();
}

void TBRAsciiExportFilter::TextOut(long double x, long double y, const platform::gdi::Font &,
                                   platform::gdi::ColorRef, TAlignment alignment, const QString &text)
{
    if (m_lineHeight <= 0)
        return; // not started
    const QByteArray bytes = platform::text::toCp1254(text);
    long double c = x / m_charWidth * kCharWidthDivisor;
    const long double r = y / m_lineHeight;
    if (alignment == taRightJustify)
        c -= bytes.size();
    const int n = int(platform::text::roundEven(r));
    const long long p = platform::text::roundEven(c); // 1-based position of the first character

    QByteArray &s = m_lines[n];
    if (c > s.size() && p > s.size())
        s.append(QByteArray(qsizetype(p - s.size()), ' '));
    if (p >= 1 && p <= s.size())
        s.remove(qsizetype(p - 1), bytes.size());
    if (p < 1)
        s.prepend(bytes);
    else if (p > s.size())
        s.append(bytes);
    else
        s.insert(qsizetype(p - 1), bytes);
}

void TBRAsciiExportFilter::EndPage()
{
    // Every line a text reached, in order: also lines past the paper's line count (a text at
    // the foot of the paper may round to the line after the last one).
    for (const auto &[number, line] : m_lines) {
        Q_UNUSED(number);
        if (!line.isEmpty())
            WriteBytes(line + QByteArrayLiteral("\r\n"));
    }
    TBRFileExportFilter::EndPage();
}

void TBRAsciiExportFilter::Finish()
{
    TBRFileExportFilter::Finish();
    CloseFile();
}

QByteArray TBRAsciiExportFilter::Line(int n) const
{
    const auto it = m_lines.find(n);
    return it == m_lines.end() ? QByteArray() : it->second;
}
