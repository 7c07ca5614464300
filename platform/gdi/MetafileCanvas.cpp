/*
 * Records Canvas drawing calls as EMF records through an EmfWriter held by the private Recorder,
 * and on close() stores the finished bytes in the target Metafile. Each drawing method first
 * brings the Recorder's copy of the device context into line with the canvas state (pen, brush,
 * font, colours, modes), so that a SelectObject or Set record is written only when a value
 * changes. It then writes the drawing record and widens the page bounds. Pens, brushes and fonts
 * are shared through key maps and get handles counting up from 1. After close() every method
 * returns without writing.
 */
#include "platform/gdi/MetafileCanvas.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/EmfWriter_p.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafilePlayer.h"

#include <cmath>
#include <map>
#include <vector>

namespace platform::gdi {

namespace {
// Orderable keys so that equal pens, brushes and fonts share one object of the page.
auto penKey(const Pen &p) { return std::tuple(quint32(p.style), p.width, p.color); }
auto brushKey(const Brush &b) { return std::tuple(quint32(b.style), b.color); }
auto fontKey(const Font &f, int height)
{
    // The font's own height and colour are not in the key. The height enters as the resolved value
    // passed in, and text colour travels in SetTextColor records, so fonts that differ only in
    // colour share one handle.
    return std::tuple(f.name, height, f.bold, f.italic, f.underline, f.strikeOut, f.charset, f.escapement);
}
} // namespace

// What the recorded device context holds; kept apart from the canvas state so that
// records are written only when a drawing call needs a different value.
class MetafileCanvas::Recorder
{
public:
    // The defaults are the stock objects and modes that a fresh device context starts with.
    // Because of that, the first drawing call only writes records for values that differ from
    // them.
    struct Dc {
        quint32 pen = emr::BlackPen;
        quint32 brush = emr::WhiteBrush;
        quint32 font = emr::SystemFont;
        BkMode bkMode = BkMode::Opaque;
        ColorRef bkColor = kWhite;
        ColorRef textColor = kBlack;
        quint32 textAlign = 0;
        StretchMode stretchMode = StretchMode::BlackOnWhite;
    };

    EmfWriter w;
    Dc dc;
    // Copies of dc pushed by onSave and popped by onRestore, in step with the SaveDC and RestoreDC
    // records.
    std::vector<Dc> saved;
    // Map from key to handle. Entries are never removed, so each distinct pen, brush or font is
    // created once per page.
    std::map<decltype(penKey(Pen{})), quint32> pens;
    std::map<decltype(brushKey(Brush{})), quint32> brushes;
    std::map<decltype(fontKey(Font{}, 0)), quint32> fonts;
    // Handle 0 is never given out. close() deletes 1 to nextHandle-1 and reports nextHandle as the
    // table size, slot 0 included.
    quint32 nextHandle = 1;
    bool closed = false;

    // Skips the record when the handle is already selected, so repeated draws with one pen write
    // no SelectObject.
    void select(quint32 &current, quint32 handle)
    {
        if (current == handle)
            return;
        w.withValue(emr::SelectObject, handle);
        current = handle;
    }

    // A clear pen maps to the stock null pen, and a pen equal to the default-constructed one maps
    // to the stock black pen; neither writes a create record. Any other pen is looked up by key.
    void usePen(const Pen &pen)
    {
        quint32 h = 0;
        if (pen.style == PenStyle::Clear) {
            h = emr::NullPen;
        } else if (pen == Pen{}) {
            h = emr::BlackPen;
        } else {
            // try_emplace inserts nextHandle only when the key is absent. isNew then decides
            // whether the create record is written and the counter moves on. For example, two
            // lines drawn with the same 2-pixel red pen write one createPen and one SelectObject.
            auto [it, isNew] = pens.try_emplace(penKey(pen), nextHandle);
            if (isNew) {
                w.createPen(nextHandle, pen);
                ++nextHandle;
            }
            h = it->second;
        }
        select(dc.pen, h);
    }

    void useBrush(const Brush &brush)
    {
        quint32 h = 0;
        if (brush.style == BrushStyle::Clear) {
            h = emr::NullBrush;
        } else if (brush == Brush{}) {
            h = emr::WhiteBrush;
        } else {
            auto [it, isNew] = brushes.try_emplace(brushKey(brush), nextHandle);
            if (isNew) {
                w.createBrush(nextHandle, brush);
                ++nextHandle;
            }
            h = it->second;
        }
        select(dc.brush, h);
    }

    void useFont(const Font &font)
    {
        // The height is resolved at 96 dpi, the canvas's own resolution. Key and record therefore
        // both use device pixels.
        const int height = font.heightAt(96);
        auto [it, isNew] = fonts.try_emplace(fontKey(font, height), nextHandle);
        if (isNew) {
            w.createFont(nextHandle, font, height);
            ++nextHandle;
        }
        select(dc.font, it->second);
    }

    void useBkMode(BkMode m)
    {
        if (dc.bkMode != m) {
            w.withValue(emr::SetBkMode, quint32(m));
            dc.bkMode = m;
        }
    }
    void useBkColor(ColorRef c)
    {
        if (dc.bkColor != c) {
            // Only the low 24 bits go into the record, but the comparison uses the full value. Two
            // colours that differ only in the high byte therefore write a second record.
            w.withValue(emr::SetBkColor, c & 0xFFFFFF);
            dc.bkColor = c;
        }
    }
    void useTextColor(ColorRef c)
    {
        if (dc.textColor != c) {
            w.withValue(emr::SetTextColor, c & 0xFFFFFF);
            dc.textColor = c;
        }
    }
    void useTextAlign(quint32 a)
    {
        if (dc.textAlign != a) {
            w.withValue(emr::SetTextAlign, a);
            dc.textAlign = a;
        }
    }
    void useStretchMode(StretchMode m)
    {
        if (dc.stretchMode != m) {
            w.withValue(emr::SetStretchBltMode, quint32(m));
            dc.stretchMode = m;
        }
    }
    // Hatched brushes and styled pens draw their gaps in the background colour.
    void useShapeBackground(const State &s)
    {
        useBkMode(s.bkMode);
        useBkColor(s.bkColor);
    }
};

MetafileCanvas::MetafileCanvas(Metafile &target)
    : m_rec(std::make_unique<Recorder>())
    , m_target(target)
{
}

MetafileCanvas::~MetafileCanvas()
{
    // Closing here means a canvas dropped without close() still leaves a complete page in the
    // target.
    close();
}

bool MetafileCanvas::isClosed() const
{
    return m_rec->closed;
}

void MetafileCanvas::close()
{
    // A second close() does nothing, which lets the destructor call it after an explicit close.
    if (m_rec->closed)
        return;
    auto &r = *m_rec;
    // Back to the stock objects, then free the page's own objects.
    r.select(r.dc.pen, emr::BlackPen);
    r.select(r.dc.brush, emr::WhiteBrush);
    r.select(r.dc.font, emr::SystemFont);
    for (quint32 h = 1; h < r.nextHandle; ++h)
        r.w.withValue(emr::DeleteObject, h);
    r.w.eof();
    // The header's handle count is 16 bits wide, hence the clamp. Three created objects give
    // nextHandle 4, the table size including slot 0.
    m_target.setRecording(r.w.finish(m_target.frame(), quint16(std::min<quint32>(r.nextHandle, 0xFFFF))));
    r.closed = true;
}

void MetafileCanvas::onMoveTo(int x, int y)
{
    if (m_rec->closed)
        return;
    m_rec->w.withPoint(emr::MoveToEx, x, y);
}

void MetafileCanvas::lineTo(int x, int y)
{
    if (m_rec->closed)
        return;
    // The start point is taken before the pen position moves, for the bounds below.
    const QPoint from = penPos();
    m_rec->usePen(pen());
    m_rec->useShapeBackground(state());
    m_rec->w.withPoint(emr::LineTo, x, y);
    // The bounds grow by the pen width, and width 0 counts as 1. A line from (10,10) to (20,10)
    // with width 3 adds {9,9,22,12}.
    const int pw = std::max(1, pen().width);
    m_rec->w.addBounds(Rect{std::min(from.x(), x) - pw / 2, std::min(from.y(), y) - pw / 2,
                            std::max(from.x(), x) + pw - pw / 2, std::max(from.y(), y) + pw - pw / 2});
    // Advances the pen position to the end point, as LineTo does on a device.
    setPenPosition(QPoint(x, y));
}

void MetafileCanvas::rectangle(const Rect &r)
{
    if (m_rec->closed)
        return;
    m_rec->usePen(pen());
    m_rec->useBrush(brush());
    m_rec->useShapeBackground(state());
    m_rec->w.withRect(emr::Rectangle, r);
    // Bounds are the rectangle itself, with no allowance for the pen width.
    m_rec->w.addBounds(r);
}

void MetafileCanvas::ellipse(const Rect &r)
{
    if (m_rec->closed)
        return;
    m_rec->usePen(pen());
    m_rec->useBrush(brush());
    m_rec->useShapeBackground(state());
    m_rec->w.withRect(emr::Ellipse, r);
    m_rec->w.addBounds(r);
}

void MetafileCanvas::roundRect(const Rect &r, int cornerWidth, int cornerHeight)
{
    if (m_rec->closed)
        return;
    m_rec->usePen(pen());
    m_rec->useBrush(brush());
    m_rec->useShapeBackground(state());
    m_rec->w.roundRect(r, cornerWidth, cornerHeight);
    m_rec->w.addBounds(r);
}

void MetafileCanvas::fillRect(const Rect &r)
{
    // Empty rectangles and clear brushes write nothing. No pen is selected because the fill uses
    // only the brush.
    if (m_rec->closed || r.width() <= 0 || r.height() <= 0 || brush().style == BrushStyle::Clear)
        return;
    m_rec->useBrush(brush());
    m_rec->useShapeBackground(state());
    m_rec->w.patBlt(r);
}

void MetafileCanvas::extTextOut(int x, int y, quint32 options, const Rect *clip, QStringView text,
                                const QList<int> *dx)
{
    if (m_rec->closed)
        return;
    auto &r = *m_rec;
    r.useFont(font());
    r.useTextColor(font().color);
    r.useBkMode(bkMode());
    r.useBkColor(bkColor());
    r.useTextAlign(textAlign());
    // Caller advances are used only when there is at least one per character, cut to the text
    // length. For example, 3 characters with 5 entries use the first 3; with 2 entries, advances
    // are measured instead.
    QList<int> advances = dx && dx->size() >= text.size() ? dx->first(text.size()) : textAdvances(text);
    int width = 0;
    for (int a : advances)
        width += a;
    const FontMetrics m = fontMetrics();
    const quint32 align = textAlign();
    // With UpdateCP the x and y arguments are ignored and the text starts at the pen position.
    if (align & textalign::UpdateCP) {
        x = penPos().x();
        y = penPos().y();
    }
    int left = x;
    // For example, a width of 100 at x = 300 gives left 200 for Right and 250 for Center.
    if ((align & textalign::HorizontalMask) == textalign::Right)
        left = x - width;
    else if ((align & textalign::HorizontalMask) == textalign::Center)
        left = x - width / 2;
    int top = y;
    // The top of the text box is derived from the reference y: the ascent above it for Baseline,
    // the full height for Bottom, and y itself for Top.
    if ((align & textalign::VerticalMask) == textalign::Baseline)
        top = y - m.ascent;
    else if ((align & textalign::VerticalMask) == textalign::Bottom)
        top = y - m.height;
    Rect bounds{left, top, left + width, top + m.height};
    // The clip rectangle widens the bounds only when it clips or is filled opaque.
    if (clip && (options & (textout::Clipped | textout::Opaque)))
        r.w.addBounds(*clip);
    r.w.extTextOut(x, y, options, clip, text, advances, bounds);
    // With the current-position flag the text starts at the pen and moves it on.
    if (align & textalign::UpdateCP) {
        // A centred text with UpdateCP leaves the pen where it was.
        if ((align & textalign::HorizontalMask) == textalign::Left)
            setPenPosition(QPoint(penPos().x() + width, penPos().y()));
        else if ((align & textalign::HorizontalMask) == textalign::Right)
            setPenPosition(QPoint(penPos().x() - width, penPos().y()));
    }
}

void MetafileCanvas::intersectClipRect(const Rect &r)
{
    if (m_rec->closed)
        return;
    m_rec->w.withRect(emr::IntersectClipRect, r);
}

void MetafileCanvas::selectClipRect(const Rect &r)
{
    if (m_rec->closed)
        return;
    m_rec->w.selectClipRect(&r);
}

void MetafileCanvas::removeClip()
{
    if (m_rec->closed)
        return;
    // A null rectangle asks the writer to reset the clip region.
    m_rec->w.selectClipRect(nullptr);
}

void MetafileCanvas::onSave()
{
    if (m_rec->closed)
        return;
    m_rec->w.simple(emr::SaveDC);
    // The mirror is saved with the record, so after the matching RestoreDC both agree on what is
    // selected.
    m_rec->saved.push_back(m_rec->dc);
}

void MetafileCanvas::onRestore()
{
    // A restore without a matching save is dropped, so no unpaired RestoreDC reaches the stream.
    if (m_rec->closed || m_rec->saved.empty())
        return;
    // -1 restores the most recent save, the same entry popped from the saved stack.
    m_rec->w.withValue(emr::RestoreDC, quint32(-1));
    m_rec->dc = m_rec->saved.back();
    m_rec->saved.pop_back();
}

void MetafileCanvas::stretchDraw(const Rect &dest, const QImage &image, const Rect *src, quint32 rasterOp)
{
    if (m_rec->closed || image.isNull() || dest.width() == 0 || dest.height() == 0)
        return;
    Rect s = src ? *src : Rect{0, 0, image.width(), image.height()};
    // The source rectangle must lie wholly inside the image and be non-empty; otherwise nothing is
    // written.
    if (s.left < 0 || s.top < 0 || s.right > image.width() || s.bottom > image.height() || s.width() <= 0
        || s.height() <= 0)
        return;
    m_rec->useStretchMode(stretchMode());
    m_rec->w.stretchDIBits(dest, image, s, rasterOp);
}

void MetafileCanvas::drawMetafile(const Rect &dest, const Metafile &metafile)
{
    if (m_rec->closed || dest.width() <= 0 || dest.height() <= 0)
        return;
    // A page inside a page is kept as a bitmap of the destination's size, at most about
    // 16 million pixels (a larger one is rendered smaller and stretched).
    QSize size(dest.width(), dest.height());
    // The area is taken in double so that a large width times height cannot overflow int.
    const double area = double(size.width()) * size.height();
    constexpr double kMaxArea = 16.0 * 1024 * 1024;
    if (area > kMaxArea) {
        // For example, dest 8000 by 4000 is 32 million pixels; k ≈ 0.724 gives a 5792 by 2896
        // bitmap.
        const double k = std::sqrt(kMaxArea / area);
        size = QSize(std::max(1, int(size.width() * k)), std::max(1, int(size.height() * k)));
    }
    // With no source rectangle the whole rendered image is stretched back to dest.
    stretchDraw(dest, renderMetafile(metafile, size));
}

} // namespace platform::gdi
