/*
 * Keeps the drawing state that subclasses draw with, plus a stack of saved states, and measures
 * text with the current font at the device's resolution: widths by dpiX, heights by dpiY.
 */
#include "platform/gdi/Canvas.h"

#include "platform/gdi/Fonts.h"

namespace platform::gdi {

Canvas::~Canvas() = default;

void Canvas::moveTo(int x, int y)
{
    m_state.penPos = QPoint(x, y);
    onMoveTo(x, y);
}

int Canvas::textWidth(QStringView text) const
{
    return TextMeasurer(dpiX()).textWidth(m_state.font, text);
}

int Canvas::textHeight(QStringView) const
{
    // Height depends on the font only; the text is ignored.
    return TextMeasurer(dpiY()).textHeight(m_state.font);
}

QSize Canvas::textExtent(QStringView text) const
{
    return QSize(textWidth(text), textHeight(text));
}

FontMetrics Canvas::fontMetrics() const
{
    return TextMeasurer(dpiY()).metrics(m_state.font);
}

QList<int> Canvas::textAdvances(QStringView text) const
{
    return TextMeasurer(dpiX()).advances(m_state.font, text);
}

void Canvas::save()
{
    m_saved.push_back(m_state);
    onSave();
}

void Canvas::restore()
{
    // Restoring with nothing saved changes nothing and skips onRestore.
    if (m_saved.empty())
        return;
    m_state = m_saved.back();
    m_saved.pop_back();
    onRestore();
}

} // namespace platform::gdi
