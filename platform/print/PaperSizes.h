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

// The first numbered size whose portrait width and length both lie within half a
// millimetre of the given ones (portrait only); 0 when none does.
int paperCodeForSize(const QSizeF &millimetres);

} // namespace platform::print
