#include "report/BRCtrls.h"

#include "report/BRDataSets.h"
#include "report/BRExpr.h"
#include "report/BRPrntr.h"
#include "report/BRUnits.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Metafile.h"
#include "platform/text/Format.h"

#include <algorithm>
#include <cmath>

using platform::gdi::Canvas;
using platform::gdi::Rect;
namespace gdi = platform::gdi;
namespace text = platform::text;

namespace {

// Memo and other blob fields print their text as lines.
bool printsAsLines(const TBRDataSet &dataSet, int field)
{
    return dataSet.FieldKind(field) == TBRFieldKind::Memo || BRIsBlobField(dataSet, field);
}

// Fills r with a solid brush of color and no outline.
void fillSolid(Canvas &canvas, const Rect &r, gdi::ColorRef color)
{
    canvas.setPen({gdi::PenStyle::Solid, 0, color});
    canvas.setBrush({gdi::BrushStyle::Solid, color});
    canvas.fillRect(r);
}

TAlignment mirrored(TAlignment a)
{
    switch (a) {
    case taLeftJustify:
        return taRightJustify;
    case taRightJustify:
        return taLeftJustify;
    case taCenter:
        return taCenter;
    }
    return a;
}

} // namespace

// ---- word wrap

// Builds the formatted lines of one FormatLines pass. Line is shared by every paragraph.
class TBRCustomLabel::Formatter
{
public:
    explicit Formatter(TBRCustomLabel &label)
        : m_label(label)
    {
    }

    void paragraph(QString s)
    {
        // Every line end breaks a line: CR LF, a line feed alone (text typed on this
        // platform) and a carriage return alone.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        s.replace(QChar(10), QChar(13));
        if (s.contains(QChar(13))) {
            do {
                const qsizetype p = s.indexOf(QChar(13));
                paragraph(s.left(p));
                s.remove(0, p + 1);
            } while (s.contains(QChar(13)));
            paragraph(s);
            return;
        }
        m_line.clear();
        bool finished = false;
        if (m_label.m_autoSize) {
            m_line = s;
            addLine();
            finished = true;
        } else {
            while (!s.isEmpty()) {
                qsizetype end = s.size();
                for (qsizetype i = 0; i < s.size(); ++i) {
                    const QChar c = s.at(i);
                    if (c == QChar(13) || c == QChar(32) || c == QChar(45)) {
                        end = i + 1;
                        break;
                    }
                }
                addWord(s.left(end), finished);
                s.remove(0, end);
            }
        }
        if (!finished)
            addLine();
    }

private:
    void addLine()
    {
        m_label.m_formattedLines.append(m_line);
        m_line.clear();
    }

    void addWord(QString word, bool &finished)
    {
        const int width = m_label.PixelWidth();
        if (m_label.m_wordWrap && width > 0 && m_label.textWidth(m_line + word) > width) {
            // The word goes on a line of its own; a word wider than the box breaks across
            // lines, so that every character prints (a long name, an IBAN, a reference).
            if (!m_line.isEmpty())
                addLine();
            // The delimiter at the end of a word may hang past the edge, as it does on a line.
            while (m_label.textWidth(withoutTrailingBlank(word)) > width) {
                const qsizetype n = fittingPrefix(word, width);
                if (n >= word.size())
                    break; // one letter wider than the box: it is the line
                m_line = word.left(n);
                addLine();
                word.remove(0, n);
            }
            m_line = word;
            return;
        }
        if (m_label.textWidth(m_line + word) > width) {
            if (m_line.isEmpty()) {
                // The word alone is too wide: keep the characters that fit, drop the rest.
                while (!word.isEmpty() && m_label.textWidth(m_line + word.at(0)) < width) {
                    m_line += word.at(0);
                    word.remove(0, 1);
                }
                word.clear();
            }
            addLine();
            if (m_label.textWidth(word) > width) {
                if (width == 0) {
                    word.clear();
                } else {
                    while (!word.isEmpty() && m_label.textWidth(word) > width)
                        word.chop(1);
                }
                m_line = word;
                addLine();
                word.clear();
            }
            if (!m_label.m_wordWrap) {
                word.clear();
                finished = true;
            }
        }
        m_line += word;
    }

    static QString withoutTrailingBlank(const QString &word)
    {
        return word.endsWith(QChar(32)) ? word.chopped(1) : word;
    }

    // The number of leading characters of word that fit in width: at least one character
    // (a pair of surrogates counts as one), so that a box narrower than a letter still
    // prints every letter.
    qsizetype fittingPrefix(const QString &word, int width) const
    {
        qsizetype n = 0;
        while (n < word.size()) {
            const qsizetype next = word.at(n).isHighSurrogate() && n + 1 < word.size() ? n + 2 : n + 1;
            if (n > 0 && m_label.textWidth(word.left(next)) > width)
                break;
            n = next;
        }
        return n;
    }

    TBRCustomLabel &m_label;
    QString m_line;
};

// ---- TBRCustomLabel

TBRCustomLabel::TBRCustomLabel()
{
    SetTransparent(false);
    noteLaidOutBox();
}

void TBRCustomLabel::noteLaidOutBox()
{
    if (m_sizing || (Size().Left() == m_placedLeft && Size().Width() == m_placedWidth))
        return;
    m_boxLeft = m_placedLeft = Size().Left();
    m_boxWidth = m_placedWidth = Size().Width();
}

void TBRCustomLabel::SetBounds(int left, int top, int width, int height)
{
    const bool fromSize = Size().Updating();
    TBRPrintable::SetBounds(left, top, width, height);
    noteLaidOutBox();
    // A box given from outside takes the text's width at once (the Size's own updates come
    // one value at a time: the text is placed when the text, font or alignment is set).
    if (!fromSize && !m_sizing && m_autoSize)
        FormatLines();
}

void TBRCustomLabel::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    if (!value && HasParent()) {
        // Back to the box as laid out.
        m_sizing = true;
        Size().SetLeft(m_boxLeft);
        Size().SetWidth(m_boxWidth);
        m_sizing = false;
        m_placedLeft = m_boxLeft;
        m_placedWidth = m_boxWidth;
    }
    FormatLines();
}

TBRCustomLabel::~TBRCustomLabel() = default;

void TBRCustomLabel::SetCaption(const QString &value)
{
    m_caption = value;
    m_printCaption = value;
    FormatLines();
}

void TBRCustomLabel::SetLinesText(const QString &value)
{
    // A memo field's text: lines end at CR LF, CR or LF.
    QString t = value;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar(13), QChar(10));
    m_lines = t.split(QChar(10));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

TAlignment TBRCustomLabel::DrawnAlignment() const
{
    return MirrorsAlignment() ? mirrored(Alignment()) : Alignment();
}

int TBRCustomLabel::ReportLineHeight() const
{
    const TBRPrintableReport *report = ParentReport();
    if (!report)
        return gdi::TextMeasurer(96).textHeight(Font());
    return report->TextWidth(Font(), QStringLiteral("W")) * Zoom() / 100;
}

int TBRCustomLabel::textWidth(const QString &s) const
{
    if (const TBRPrintableReport *report = ParentReport())
        return report->PrinterTextWidth(Font(), s) * Zoom() / 100;
    return gdi::TextMeasurer(96).textWidth(Font(), s);
}

void TBRCustomLabel::FormatLines()
{
    if (!HasParent())
        return;
    m_formattedLines.clear();
    const bool hasReport = ParentReport() != nullptr;
    Formatter formatter(*this);
    if (CaptionBased()) {
        formatter.paragraph(m_printCaption);
        if (!m_sizing && hasReport) {
            m_sizing = true;
            const int h = ReportLineHeight() + 1;
            if (h > PixelHeight())
                SetBounds(PixelLeft(), PixelTop(), PixelWidth(), h);
            m_sizing = false;
        }
    } else if (m_lines.isEmpty()) {
        if (Designing())
            formatter.paragraph(Name());
    } else if (m_autoSize) {
        m_formattedLines = m_lines;
    } else {
        for (const QString &line : std::as_const(m_lines))
            formatter.paragraph(line);
    }

    if (m_autoSize && !m_sizing && hasReport) {
        int w = 0;
        for (const QString &line : std::as_const(m_formattedLines))
            w = std::max(w, textWidth(line));
        if (Frame().DrawLeft)
            w += Frame().Width;
        if (Frame().DrawRight)
            w += Frame().Width;
        m_sizing = true;
        // Placed from the box as laid out, not from the last placing: the same text always
        // gets the same place.
        const long double width = Size().FromPixels(w);
        long double left = m_boxLeft;
        switch (DrawnAlignment()) {
        case taRightJustify:
            left += m_boxWidth - width;
            break;
        case taCenter:
            left += (m_boxWidth - width) / 2;
            break;
        case taLeftJustify:
            break;
        }
        Size().SetLeft(left);
        Size().SetWidth(width);
        m_placedLeft = Size().Left();
        m_placedWidth = Size().Width();
        const int h = ReportLineHeight() + 1;
        if (m_formattedLines.isEmpty() && Designing())
            SetBounds(PixelLeft(), PixelTop(), PixelWidth(), h);
        if (h > PixelHeight())
            SetBounds(PixelLeft(), PixelTop(), PixelWidth(), h);
        m_sizing = false;
    }
}

void TBRCustomLabel::SetName(const QString &name)
{
    if (m_caption.isEmpty() || m_caption == Name())
        SetCaption(name);
    TBRPrintable::SetName(name);
}

void TBRCustomLabel::SetParent(TBRPrintableReport *report, TBRPrintableBand *band)
{
    TBRPrintable::SetParent(report, band);
    FormatLines();
}

void TBRCustomLabel::SetFont(const gdi::Font &font)
{
    TBRPrintable::SetFont(font);
    FormatLines();
}

void TBRCustomLabel::SetAlignment(TAlignment value)
{
    TBRPrintable::SetAlignment(value);
    FormatLines();
}

void TBRCustomLabel::Loaded()
{
    TBRPrintable::Loaded();
    if (m_fontSize > 0) {
        gdi::Font f = Font();
        f.size = m_fontSize;
        SetFont(f);
    }
}

void TBRCustomLabel::Prepare()
{
    TBRPrintable::Prepare();
    SetCaption(m_caption);
}

void TBRCustomLabel::Unprepare()
{
    TBRPrintable::Unprepare();
}

namespace
{

// Where line index of a box ends below the box's top, lines lineHeight apart. The lines
// printed and the lines counted for a box both end here, so the two never differ.
long double lineEnd(int index, long double lineHeight)
{
    return (index + 1) * lineHeight;
}

// The room of a box of height h (0.1 mm) for its lines: its height and 0.1 mm below it.
long double roomOf(long double h)
{
    return h + 1.0L;
}

} // namespace

bool TBRCustomLabel::lineFits(long double &room, int index, long double lineHeight, long double x,
                              long double y, long double w, long double h, long double &extra, bool &expanded)
{
    if (lineEnd(index, lineHeight) <= room)
        return true;
    if (!m_autoStretch)
        return false;
    TBRPrintableBand *band = ParentBand();
    if (!band || !band->CanGrow(lineHeight))
        return false;
    const long double old = extra;
    band->Grow(extra, expanded, lineHeight);
    room = roomOf(h) + extra;
    const TBRPrintableReport *report = ParentReport();
    TBRPrinter *p = BRPrinter();
    if (report && report->NormalEnd() && !Transparent() && p && p->Canvas())
        fillSolid(*p->Canvas(), {p->XPos(x), p->YPos(y + h + old), p->XPos(x + w), p->YPos(y + h + extra)},
                  Color());
    if (report && report->Exporting() && report->ExportFilter())
        exportBackground(*report->ExportFilter(), x, y + h + old, w, extra - old);
    return true;
}

long double TBRCustomLabel::printedLineHeight() const
{
    const TBRPrinter *p = BRPrinter();
    if (p && p->Canvas() && p->YFactor() > 0)
        return gdi::TextMeasurer(p->Canvas()->dpiY()).textHeight(Font()) / p->YFactor();
    // Outside a run: a stored page's measure.
    constexpr int dpi = gdi::Metafile::kReferenceDpi;
    return gdi::TextMeasurer(dpi).textHeight(Font()) * 254.0L / dpi;
}

int TBRCustomLabel::LinesInBox() const
{
    const long double lineHeight = printedLineHeight();
    if (lineHeight <= 0)
        return 0;
    const long double room = roomOf(Size().Height());
    int lines = 0;
    while (lineEnd(lines, lineHeight) <= room)
        ++lines;
    return lines;
}

bool TBRCustomLabel::textFitsBox(int maxLines) const
{
    // Nothing of the text was cut: the lines hold every character but the blanks.
    auto printable = [](const QString &t) {
        QString out;
        for (QChar c : t)
            if (!c.isSpace())
                out += c;
        return out;
    };
    if (printable(m_formattedLines.join(QString())) != printable(m_printCaption))
        return false;
    for (const QString &line : m_formattedLines)
        if (textWidth(line) > PixelWidth())
            return false;
    // A box lower than a line at the design size prints its one line once the font is small
    // enough for the line to fit.
    return m_autoStretch || m_formattedLines.size() <= std::min(maxLines, LinesInBox());
}

void TBRCustomLabel::exportBackground(TBRExportFilter &filter, long double x, long double y, long double w,
                                      long double h)
{
    const TBRPrinter *p = BRPrinter();
    if (Transparent() || !p || (Color() == gdi::kWhite && !Frame().AnyFrame()))
        return;
    TBRShape shape;
    shape.SetBrush({gdi::BrushStyle::Solid, Color()});
    shape.SetPen({gdi::PenStyle::Clear, 1, Color()});
    // The shape's bounds are output pixels, as the filters read them.
    shape.SetBounds(p->XPos(x), p->YPos(y), p->XSize(w), p->YSize(h));
    filter.AcceptGraphic(shape.PixelLeft(), shape.PixelTop(), &shape);
}

void TBRCustomLabel::Print(int ofsX, int ofsY)
{
    if (!IsEnabled())
        return;
    TBRPrintableReport *report = ParentReport();
    TBRPrinter *printer = BRPrinter();
    if (!report || !printer || !printer->Canvas())
        return;
    TBRPrinter &p = *printer;
    Canvas &canvas = *p.Canvas();
    const bool normalEnd = report->NormalEnd();
    TBRExportFilter *filter = report->Exporting() ? report->ExportFilter() : nullptr;

    canvas.setFont(Font());
    long double x = Size().Left() + ofsX;
    long double y = Size().Top() + ofsY;
    long double w = Size().Width();
    long double h = Size().Height();
    long double lineHeight = printedLineHeight();
    long double extra = 0;
    bool changed = false;
    QString saved;

    if (!m_printCaption.isEmpty() && OnPrint) {
        saved = m_printCaption;
        QString value = m_printCaption;
        OnPrint(*this, value);
        canvas.setFont(Font());
        h = Size().Height();
        lineHeight = printedLineHeight();
        if (value != saved) {
            m_printCaption = value;
            FormatLines();
            changed = true;
        }
    }
    FormatLines();
    const gdi::Font designFont = Font();
    if (m_shrinkToFit && !m_autoSize && CaptionBased()) {
        // As many lines as the box prints at the design size: a smaller font never adds lines.
        const int maxLines = std::max(1, LinesInBox());
        gdi::Font f = designFont;
        while (f.size > 1 && !textFitsBox(maxLines)) {
            --f.size;
            TBRPrintable::SetFont(f);
            FormatLines();
        }
        canvas.setFont(Font());
        lineHeight = printedLineHeight();
    }
    // Auto-size may have moved the box (keeping its right edge or its centre) and changed
    // its width: the background, the text and the frame follow the box where it now is.
    x = Size().Left() + ofsX;
    w = Size().Width();

    // The filter gets the background before the text, as the page has it: a box that came
    // after the text would cover it in a format that paints in order. A white background is
    // sent only where a frame marks the control out.
    if (filter)
        exportBackground(*filter, x, y, w, Size().Height());
    if (normalEnd && !Transparent())
        fillSolid(canvas, {p.XPos(x), p.YPos(y), p.XPos(x + w), p.YPos(y + h)}, Color());

    int fw = 0;
    long double rightInset = 0; // text ends this far inside the frame's right edge
    if (Frame().AnyFrame()) {
        fw = BRRound(Frame().Width / 72.0L * 254.0L);
        if (Frame().DrawTop)
            y += fw;
        if (Frame().DrawLeft)
            x += fw;
        if (Frame().DrawRight)
            rightInset = fw;
    }
    long double room = roomOf(h);

    // The text box runs from x to the frame's right edge (x + w) less the right side, so
    // right-aligned text is inset as left-aligned text is and centred text is centred in it.
    long double textX = x;

    canvas.setBkMode(gdi::BkMode::Transparent);
    const TAlignment a = DrawnAlignment();
    quint32 options = 0;
    quint32 align = gdi::textalign::Top;
    if (m_biDiMode == bdRightToLeft) {
        options |= gdi::textout::RtlReading;
        align |= gdi::textalign::RtlReading;
    }
    switch (a) {
    case taLeftJustify:
        align |= gdi::textalign::Left;
        break;
    case taRightJustify:
        align |= gdi::textalign::Right;
        textX += w - rightInset;
        break;
    case taCenter:
        align |= gdi::textalign::Center;
        textX += (w - rightInset) / 2;
        break;
    }
    canvas.setTextAlign(align);

    bool expanded = false;
    if (PrintFinished())
        m_nextLine = 0;
    const int count = static_cast<int>(m_formattedLines.size());
    const int firstLine = m_nextLine;
    while (m_nextLine <= count - 1
           && lineFits(room, m_nextLine - firstLine, lineHeight, x, y, w, h, extra, expanded)) {
        const QString &line = m_formattedLines.at(m_nextLine);
        const long double lineY = y + (m_nextLine - firstLine) * lineHeight;
        if (normalEnd && !line.isEmpty())
            canvas.extTextOut(p.XPos(textX), p.YPos(lineY), options, nullptr, line);
        if (filter)
            filter->TextOut(textX, lineY, Font(), Color(), a, line);
        ++m_nextLine;
    }
    SetPrintFinished(!(m_nextLine < count && m_autoStretch));
    SetPrintProgressed(m_nextLine > firstLine);

    canvas.removeClip();
    if (changed)
        m_printCaption = saved;
    if (Font().size != designFont.size)
        TBRPrintable::SetFont(designFont);
    if ((normalEnd || filter) && Frame().AnyFrame())
        PaintFrame(canvas, {p.XPos(x - fw), p.YPos(y - fw), p.XPos(x + w), p.YPos(y + Size().Height() + extra)},
                   p.XFactor(), p.YFactor(), false);
}

void TBRCustomLabel::Paint(Canvas &canvas)
{
    if (Prepared())
        return;
    gdi::Font f = Font();
    const int zoomed = BRRound(f.size * static_cast<long double>(Zoom()) / 100.0L);
    if (f.size != zoomed)
        f.size = zoomed;
    canvas.setFont(f);
    TBRPrintable::Paint(canvas);
    const int lineHeight = canvas.textHeight(u"W");
    FormatLines();
    const Rect client {0, 0, PixelWidth(), PixelHeight()};
    if (!Transparent())
        fillSolid(canvas, client, Color());
    int x = 0;
    int y = 0;
    int right = client.width(); // where right-aligned text ends
    const int inset = BRRound(Zoom() * static_cast<long double>(Frame().Width) / 72.0L * canvas.dpiX() / 100.0L);
    if (Frame().DrawTop && Frame().Width >= 1)
        y += inset;
    if (Frame().DrawLeft && Frame().Width >= 1)
        x += inset;
    if (Frame().DrawRight && Frame().Width >= 1)
        right -= inset;
    canvas.setBkMode(gdi::BkMode::Transparent);
    quint32 align = gdi::textalign::Top;
    switch (DrawnAlignment()) {
    case taLeftJustify:
        break;
    case taRightJustify:
        align |= gdi::textalign::Right;
        x = right;
        break;
    case taCenter:
        align |= gdi::textalign::Center;
        x += (right - x) / 2;
        break;
    }
    canvas.setTextAlign(align);
    for (int i = 0; i < m_formattedLines.size(); ++i) {
        if (!m_formattedLines.at(i).isEmpty())
            canvas.textOut(x, i * lineHeight + y, m_formattedLines.at(i));
    }
}

// ---- TBRMemo

void TBRMemo::Print(int ofsX, int ofsY)
{
    SetCaption(QString());
    TBRCustomLabel::Print(ofsX, ofsY);
    SetCaption(Name());
}

void TBRMemo::GetExpandedHeight(long double &height)
{
    FormatLines();
    height = static_cast<long double>(FormattedLines().size()) * ReportLineHeight();
}

void TBRMemo::Paint(Canvas &canvas)
{
    if (!Lines().isEmpty() && !Caption().isEmpty())
        SetCaption(QString());
    TBRCustomLabel::Paint(canvas);
}

// ---- TBRDBText

void TBRDBText::SetDataField(const QString &value)
{
    m_dataField = value;
    SetCaption(value);
}

void TBRDBText::Prepare()
{
    TBRCustomLabel::Prepare();
    m_fieldIndexValid = false;
    m_fieldIndex = -1;
    if (!m_dataSet)
        return;
    const int index = m_dataSet->FindField(m_dataField);
    if (index < 0)
        return;
    m_fieldIndex = index;
    m_fieldIndexValid = true;
    m_isMemo = printsAsLines(*m_dataSet, index);
    if (m_isMemo)
        SetPrintCaption(QString());
}

void TBRDBText::Unprepare()
{
    m_fieldIndexValid = false;
    m_fieldIndex = -1;
    TBRCustomLabel::Unprepare();
    // The design caption returns; an empty DataField shows the component's name.
    m_isMemo = false;
    SetCaption(m_dataField.isEmpty() ? Name() : m_dataField);
}

void TBRDBText::refreshField()
{
    // The field found by Prepare is used again; without one there is nothing to print.
    if (!m_fieldIndexValid || !m_dataSet || m_fieldIndex >= m_dataSet->FieldCount())
        m_fieldIndexValid = false;
}

void TBRDBText::formatValue(QString &out)
{
    refreshField();
    if (!m_fieldIndexValid) {
        out.clear();
        return;
    }
    try {
        const TBRDataSet &ds = *m_dataSet;
        const int i = m_fieldIndex;
        if (printsAsLines(ds, i)) {
            SetLinesText(ds.FieldValue(i).toString());
            return;
        }
        const TBRFieldKind kind = ds.FieldKind(i);
        if (m_mask.isEmpty() || kind == TBRFieldKind::String) {
            out = ds.FieldText(i);
            return;
        }
        const QVariant v = ds.FieldValue(i);
        if (v.isNull()) {
            out.clear(); // a mask formats a value; an empty field stays empty
            return;
        }
        switch (kind) {
        case TBRFieldKind::Integer:
            out = text::formatFloat(m_mask, static_cast<long double>(v.toLongLong()), m_regional);
            break;
        case TBRFieldKind::Float:
            out = text::formatFloat(m_mask, static_cast<long double>(v.toDouble()), m_regional);
            break;
        case TBRFieldKind::Other: // not a blob: a number the database could not type
            out = text::formatFloat(m_mask,
                                    v.typeId() == QMetaType::Double ? static_cast<long double>(v.toDouble())
                                                                    : static_cast<long double>(v.toLongLong()),
                                    m_regional);
            break;
        case TBRFieldKind::Boolean:
            out = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case TBRFieldKind::Date:
        case TBRFieldKind::DateTime: {
            QDateTime dt;
            if (v.typeId() == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0));
            else if (v.typeId() == QMetaType::QTime)
                dt = QDateTime(QDate(1899, 12, 30), v.toTime());
            else
                dt = v.toDateTime();
            out = text::formatDateTime(m_mask, dt, m_regional);
            break;
        }
        default:
            break; // other kinds keep the text they had
        }
    } catch (const std::exception &) {
        out.clear();
    }
}

void TBRDBText::Print(int ofsX, int ofsY)
{
    if (!IsEnabled())
        return;
    QString t = PrintCaption();
    formatValue(t);
    SetPrintCaption(t);
    TBRCustomLabel::Print(ofsX, ofsY);
}

void TBRDBText::FormatData(QString &out)
{
    formatValue(out);
}

void TBRDBText::GetExpandedHeight(long double &height)
{
    QString t = PrintCaption();
    FormatData(t);
    SetPrintCaption(t);
    FormatLines();
    height = static_cast<long double>(FormattedLines().size()) * ReportLineHeight();
}

bool TBRDBText::MirrorsAlignment() const
{
    if (BiDiMode() != bdRightToLeft)
        return false;
    if (!m_fieldIndexValid || !m_dataSet)
        return true;
    switch (m_dataSet->FieldKind(m_fieldIndex)) {
    case TBRFieldKind::Integer:
    case TBRFieldKind::Float:
    case TBRFieldKind::Date:
    case TBRFieldKind::DateTime:
        return false;
    default:
        return true;
    }
}

// ---- TBRExpr

TBRExpr::TBRExpr()
    : m_evaluator(std::make_unique<TBREvaluator>())
{
    SetExpression(QString());
}

TBRExpr::~TBRExpr() = default;

void TBRExpr::SetExpression(const QString &value)
{
    m_expression = value;
    SetCaption(value.isEmpty() ? QStringLiteral("(none)") : value);
}

void TBRExpr::SetMask(const QString &value)
{
    m_mask = value;
    SetExpression(m_expression);
}

void TBRExpr::Prepare()
{
    TBRCustomLabel::Prepare();
    TBRPrintableReport *report = ParentReport();
    m_evaluator->SetDataSets(report ? report->RunDataSets() : nullptr);
    m_evaluator->SetEnvironment(report ? report->Functions() : nullptr);
    m_evaluator->SetRegional(m_regional);
    m_evaluator->Prepare(m_expression);
    if (m_master)
        m_master->AddNotifyClient(this);
    else if (report && m_evaluator->IsAggregate())
        report->AddNotifyClient(this);
    Reset();
}

void TBRExpr::Unprepare()
{
    m_evaluator->SetDataSets(nullptr);
    m_evaluator->Unprepare();
    TBRCustomLabel::Unprepare();
    SetExpression(m_expression);
}

void TBRExpr::BandNotification(void *sender, int operation)
{
    TBRCustomLabel::BandNotification(sender, operation);
    if (operation == 0)
        m_evaluator->UpdateAggregates();
}

void TBRExpr::Reset()
{
    m_evaluator->Reset();
}

void TBRExpr::Print(int ofsX, int ofsY)
{
    if (!IsEnabled())
        return;
    const TBREvResult v = m_evaluator->Value();
    QString t;
    switch (v.kind) {
    case TBREvKind::Integer:
        // Without a mask every digit prints, also beyond the 15 of the general float format.
        t = m_mask.isEmpty() ? QString::number(v.intValue)
                             : text::formatFloat(m_mask, static_cast<long double>(v.intValue), m_regional);
        break;
    case TBREvKind::Float:
        if (m_mask.contains(QStringLiteral("%m")))
            t = text::format(m_mask, {v.floatValue}, m_regional);
        else
            t = text::formatFloat(m_mask, static_cast<long double>(v.floatValue), m_regional);
        break;
    case TBREvKind::String:
    case TBREvKind::Error:
        t = v.stringValue;
        break;
    case TBREvKind::Boolean:
        t = v.boolValue ? QStringLiteral("True") : QStringLiteral("False");
        break;
    }
    // An empty field prints empty, as a data field does; a value computed from it is a number.
    if (v.isNull)
        t.clear();
    SetPrintCaption(t);
    TBRCustomLabel::Print(ofsX, ofsY);
    if (m_resetAfterPrint)
        Reset();
}

// ---- TBRSysData

namespace {

QString sysDataName(TBRSysDataType data)
{
    switch (data) {
    case brsTime:
        return QStringLiteral("Zaman");
    case brsDate:
        return QStringLiteral("Tarih");
    case brsDateTime:
        return QStringLiteral("Tarih/Zaman");
    case brsPageNumber:
        return QStringLiteral("Sayfa#");
    case brsReportTitle:
        return QStringLiteral("Rapor Başlığı");
    case brsDetailCount:
        return QStringLiteral("Detay Sayısı");
    case brsDetailNo:
        return QStringLiteral("Detay Numarası");
    }
    return QString();
}

} // namespace

TBRSysData::TBRSysData()
{
    setDesignCaption();
}

void TBRSysData::SetData(TBRSysDataType value)
{
    m_data = value;
    setDesignCaption();
}

void TBRSysData::SetText(const QString &value)
{
    m_text = value;
    setDesignCaption();
}

void TBRSysData::setDesignCaption()
{
    SetCaption(m_text + QStringLiteral("(") + sysDataName(m_data) + QStringLiteral(")"));
}

void TBRSysData::Print(int ofsX, int ofsY)
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const TBRPrintableReport *report = ParentReport();
    switch (m_data) {
    case brsTime:
        SetCaption(m_text + text::formatDateTime(u"t", now, m_regional));
        break;
    case brsDate:
        SetCaption(m_text + text::formatDateTime(u"c", QDateTime(now.date(), QTime(0, 0)), m_regional));
        break;
    case brsDateTime:
        SetCaption(m_text + text::formatDateTime(u"c", now, m_regional));
        break;
    case brsPageNumber:
        if (report)
            SetCaption(m_text + QString::number(report->PageNumber()));
        break;
    case brsReportTitle:
        if (report)
            SetCaption(m_text + report->ReportTitle());
        break;
    case brsDetailCount:
        if (report && report->HasDetailCount())
            SetCaption(m_text + QString::number(report->RecordCount()));
        break;
    case brsDetailNo:
        if (report && report->HasDetailCount())
            SetCaption(m_text + QString::number(report->RecordNumber()));
        break;
    }
    TBRCustomLabel::Print(ofsX, ofsY);
}
