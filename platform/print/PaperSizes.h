#pragma once
// The platform's numbered paper sizes: code 1..68 with their width and length in
// millimetres (portrait), and 256 for a user-defined size. One table serves the printer
// layer and the report engine's paper list.
#include <QSizeF>

#include <optional>

namespace platform::print {

constexpr int kFirstPaperCode = 1;
constexpr int kLastPaperCode = 68;
constexpr int kUserPaperCode = 256;

// Width x length in millimetres of a numbered size 1..68; nothing for other codes.
std::optional<QSizeF> paperSizeMillimetres(int code);

// How far a printer's paper may lie from a numbered size and still be it: drivers round
// sizes to whole points (a 421 x 595 pt A5 is 148.52 x 209.9 mm).
constexpr double kPaperToleranceMillimetres = 1.0;

// The numbered size nearest to the given one whose portrait width and length both lie
// within the tolerance (portrait only; the first row of equal sizes); 0 when none does.
int paperCodeForSize(const QSizeF &millimetres);

} // namespace platform::print
