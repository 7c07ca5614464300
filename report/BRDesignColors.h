#pragma once
// The colours and line styles of the design surface (rulers, margins, band outlines), in
// two sets: one for screens of at most 256 colours and one for more. The set in use is a
// process-wide value chosen once at start-up (InitDesignColors); the design painters read it.
#include "platform/gdi/GdiTypes.h"

#include <QString>

struct TBRDesignColors {
    platform::gdi::PenStyle MinorRulerStyle;
    platform::gdi::ColorRef MinorRulerColor;
    platform::gdi::PenStyle MajorRulerStyle;
    platform::gdi::ColorRef MajorRulerColor;
    QString RulerFontName;
    int RulerFontSize;
    platform::gdi::ColorRef RulerFontColor;
    platform::gdi::PenStyle MarginPenStyle;
    platform::gdi::ColorRef MarginPenColor;
    platform::gdi::PenStyle BandOutlineStyle;
    platform::gdi::ColorRef BandOutlineColor;
};

TBRDesignColors BRFullColorDesignColors();
TBRDesignColors BRLowColorDesignColors();
// The set for a screen of numColors colours (-1: true colour).
TBRDesignColors BRDesignColorsFor(int numColors);

// The screen's number of colours: 2^depth up to 8 bits per pixel, -1 above (and without a
// screen).
int BRScreenColorCount();
// Chooses the process-wide set for the screen's colour count.
void InitDesignColors(int numColors = BRScreenColorCount());
// The set in use (the full-colour set until InitDesignColors runs).
TBRDesignColors BRDesignColors();
