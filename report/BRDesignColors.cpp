/*
 * Builds the two design sets, picks one from a screen colour count, and keeps the chosen set in a
 * global guarded by a mutex. InitDesignColors replaces the set and BRDesignColors returns a copy,
 * so a reader never sees a set half written.
 */
#include "report/BRDesignColors.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

using platform::gdi::PenStyle;

TBRDesignColors BRFullColorDesignColors()
{
    return {PenStyle::Solid, 0xF9F9F9, PenStyle::Solid, 0xF0F0F0, QStringLiteral("Small Fonts"), 6, 0x707070,
            PenStyle::Dot, 0xFF8080, PenStyle::Dot, 0x606060};
}

TBRDesignColors BRLowColorDesignColors()
{
    return {PenStyle::Dot, 0xC0C0C0, PenStyle::Solid, 0xC0C0C0, QStringLiteral("Small Fonts"), 6, 0xC0C0C0,
            PenStyle::Dash, 0x808080, PenStyle::Solid, 0x808080};
}

TBRDesignColors BRDesignColorsFor(int numColors)
{
    // Counts from 0 to 256 pick the low-colour set. A count of -1, or any count above 256, picks
    // full colour: a 4-bit screen (16) gets low, a 24-bit one (-1) gets full.
    return numColors >= 0 && numColors <= 256 ? BRLowColorDesignColors() : BRFullColorDesignColors();
}

int BRScreenColorCount()
{
    // Without a GUI application there is no screen to ask, so the answer is full colour.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return -1;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return -1;
    const int depth = screen->depth();
    // 8 bits gives 256, which is low colour; 16 bits or more gives -1.
    return depth > 0 && depth <= 8 ? 1 << depth : -1;
}

namespace {

std::mutex g_mutex;
TBRDesignColors g_colors = BRFullColorDesignColors();

} // namespace

void InitDesignColors(int numColors)
{
    const std::lock_guard lock(g_mutex);
    g_colors = BRDesignColorsFor(numColors);
}

TBRDesignColors BRDesignColors()
{
    const std::lock_guard lock(g_mutex);
    return g_colors;
}
