/*
 * Names the numbers of the EMF record types, stock-object handles and region modes used when
 * enhanced metafiles are written and read, so writer and reader share one table.
 */
#pragma once

// Record types and fixed values of the enhanced metafile format that this layer writes
// and reads. Every record starts with a 32-bit type and a 32-bit size (a multiple of 4).

#include <QtGlobal>

namespace platform::gdi::emr {

constexpr quint32 Header = 1;
constexpr quint32 PolyBezier = 2;
constexpr quint32 Polygon = 3;
constexpr quint32 Polyline = 4;
constexpr quint32 PolyBezierTo = 5;
constexpr quint32 PolylineTo = 6;
constexpr quint32 PolyPolyline = 7;
constexpr quint32 PolyPolygon = 8;
// Window and viewport records set the mapping from logical to device units.
constexpr quint32 SetWindowExtEx = 9;
constexpr quint32 SetWindowOrgEx = 10;
constexpr quint32 SetViewportExtEx = 11;
constexpr quint32 SetViewportOrgEx = 12;
constexpr quint32 Eof = 14;
constexpr quint32 SetMapMode = 17;
constexpr quint32 SetBkMode = 18;
constexpr quint32 SetPolyFillMode = 19;
constexpr quint32 SetRop2 = 20;
constexpr quint32 SetStretchBltMode = 21;
constexpr quint32 SetTextAlign = 22;
constexpr quint32 SetTextColor = 24;
constexpr quint32 SetBkColor = 25;
constexpr quint32 MoveToEx = 27;
constexpr quint32 ExcludeClipRect = 29;
constexpr quint32 IntersectClipRect = 30;
constexpr quint32 SaveDC = 33;
constexpr quint32 RestoreDC = 34;
constexpr quint32 SetWorldTransform = 35;
constexpr quint32 ModifyWorldTransform = 36;
constexpr quint32 SelectObject = 37;
constexpr quint32 CreatePen = 38;
constexpr quint32 CreateBrushIndirect = 39;
constexpr quint32 DeleteObject = 40;
constexpr quint32 Ellipse = 42;
constexpr quint32 Rectangle = 43;
constexpr quint32 RoundRect = 44;
constexpr quint32 LineTo = 54;
constexpr quint32 GdiComment = 70;
constexpr quint32 ExtSelectClipRgn = 75;
constexpr quint32 BitBlt = 76;
constexpr quint32 StretchBlt = 77;
constexpr quint32 StretchDIBits = 81;
constexpr quint32 ExtCreateFontIndirectW = 82;
// The A form carries 8-bit text and the W form UTF-16 text.
constexpr quint32 ExtTextOutA = 83;
constexpr quint32 ExtTextOutW = 84;
// The 16 forms hold their points as 16-bit coordinates instead of 32-bit.
constexpr quint32 PolyBezier16 = 85;
constexpr quint32 Polygon16 = 86;
constexpr quint32 Polyline16 = 87;
constexpr quint32 PolyBezierTo16 = 88;
constexpr quint32 PolylineTo16 = 89;
constexpr quint32 PolyPolyline16 = 90;
constexpr quint32 PolyPolygon16 = 91;

constexpr quint32 Signature = 0x464D4520; // " EMF"
// A handle with this bit set names a stock object rather than one created by a record; WhiteBrush
// is the bit alone, stock index zero.
constexpr quint32 StockObject = 0x80000000; // handle bit of a stock object
constexpr quint32 WhiteBrush = 0x80000000;
constexpr quint32 NullBrush = 0x80000005;
constexpr quint32 BlackPen = 0x80000007;
constexpr quint32 NullPen = 0x80000008;
constexpr quint32 SystemFont = 0x8000000D;
constexpr quint32 DefaultGuiFont = 0x80000011;

// Region combine modes for ExtSelectClipRgn: RgnAnd intersects with the current clip and RgnCopy
// replaces it.
constexpr quint32 RgnAnd = 1;
constexpr quint32 RgnCopy = 5;

} // namespace platform::gdi::emr
