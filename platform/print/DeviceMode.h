#pragma once
// The settings record of one printer (paper, orientation, copies, bin, duplex, colour,
// quality, collation, pages per sheet) with a mask of the fields that the printer honours. Paper sizes
// travel as paper codes (see PaperSizes.h); lengths are in 0.1 mm.
#include <QtGlobal>

namespace platform::print {

// Bits of DeviceMode::fields.
namespace field {
constexpr quint32 Orientation = 0x00000001;
constexpr quint32 PaperSize = 0x00000002;
constexpr quint32 PaperLength = 0x00000004;
constexpr quint32 PaperWidth = 0x00000008;
constexpr quint32 NumberUp = 0x00000040; // pagesPerSheet and pageOrder
constexpr quint32 Copies = 0x00000100;
constexpr quint32 DefaultSource = 0x00000200;
constexpr quint32 PrintQuality = 0x00000400;
constexpr quint32 Color = 0x00000800;
constexpr quint32 Duplex = 0x00001000;
constexpr quint32 Collate = 0x00008000;
}

namespace orientation {
constexpr int Portrait = 1;
constexpr int Landscape = 2;
}

namespace duplex {
constexpr int Simplex = 1;
constexpr int Vertical = 2;   // flip on the long edge
constexpr int Horizontal = 3; // flip on the short edge
}

// How several pages share a sheet: the order in which they are placed on it.
namespace pageorder {
constexpr int LeftRightTopBottom = 0;
constexpr int LeftRightBottomTop = 1;
constexpr int RightLeftTopBottom = 2;
constexpr int RightLeftBottomTop = 3;
constexpr int TopBottomLeftRight = 4;
constexpr int TopBottomRightLeft = 5;
constexpr int BottomTopLeftRight = 6;
constexpr int BottomTopRightLeft = 7;
constexpr int Count = 8;
}

// The numbers of pages that may share one sheet.
constexpr int kPagesPerSheet[] = {1, 2, 4, 6, 9, 16};

namespace color {
constexpr int Monochrome = 1;
constexpr int Color = 2;
}

struct DeviceMode {
    quint32 fields = 0;
    int orientation = orientation::Portrait;
    int paperSize = 9;      // paper code, 9 = A4, 256 = user-defined (paperWidth x paperLength)
    int paperLength = 0;    // 0.1 mm, for a user-defined size
    int paperWidth = 0;     // 0.1 mm, for a user-defined size
    int copies = 1;
    int defaultSource = 7;  // paper bin code, 7 = automatic
    int printQuality = 0;   // dots per inch when positive
    int color = color::Color;
    int duplex = duplex::Simplex;
    int collate = 0;        // 1 = collate copies
    int pagesPerSheet = 1;  // one of kPagesPerSheet
    int pageOrder = pageorder::LeftRightTopBottom;

    bool supports(quint32 mask) const { return (fields & mask) == mask; }
    friend bool operator==(const DeviceMode &, const DeviceMode &) = default;
};

} // namespace platform::print
