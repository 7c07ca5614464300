/*
 * Holds the table of numbered paper sizes and the two lookups over it. The row for code n sits at
 * index n - 1, so both functions shift by one after the range check. paperCodeForSize scans every
 * row and keeps the closest one lying within tolerance on both axes.
 */
#include "platform/print/PaperSizes.h"

#include <array>
#include <cmath>

namespace platform::print {

namespace {

struct PaperRow {
    double width;
    double length;
};

// Codes 1..68 in order.
constexpr std::array<PaperRow, 68> kPapers{{
    {215.9, 279.4}, {215.9, 279.4}, {279.4, 431.8}, {431.8, 279.4}, {215.9, 355.6},
    {139.7, 215.9}, {190.5, 254},   {297, 420},     {210, 297},     {210, 297},
    {148, 210},     {250, 354},     {182, 257},     {215.9, 330.2}, {215, 275},
    {254, 355.6},   {279.4, 431.8}, {215.9, 279.4}, {98.43, 225.4}, {104.8, 241.3},
    {114.3, 263.5}, {120.7, 279.4}, {127, 292.1},   {431.8, 558.8}, {558.8, 863.6},
    {863.6, 1117.6}, {110, 220},    {162, 229},     {324, 458},     {229, 324},
    {114, 162},     {114, 229},     {250, 353},     {176, 250},     {176, 125},
    {110, 230},     {98.43, 190.5}, {92.01, 165.1}, {377.8, 279.4}, {215.9, 304.8},
    {215.9, 330.2}, {250, 353},     {100, 148},     {228.6, 279.4}, {254, 279.4},
    {381, 279.4},   {220, 220},     {100, 100},     {100, 100},     {241.3, 304.8},
    {241.3, 381},   {296.9, 457.2}, {236, 322},     {279.4, 215.9}, {297, 210},
    {304.8, 241.3}, {227, 356},     {305, 487},     {215.9, 322.3}, {210, 330},
    {210, 148},     {257, 182},     {322, 445},     {174, 235},     {201, 276},
    {420, 594},     {420, 297},     {445, 322},
}};

} // namespace

std::optional<QSizeF> paperSizeMillimetres(int code)
{
    if (code < kFirstPaperCode || code > kLastPaperCode)
        return std::nullopt;
    // Code 9 (A4) reads kPapers[8], which is 210 x 297.
    const PaperRow &row = kPapers[std::size_t(code - 1)];
    return QSizeF(row.width, row.length);
}

int paperCodeForSize(const QSizeF &millimetres)
{
    int nearest = 0;
    double nearestDistance = 0;
    for (int code = kFirstPaperCode; code <= kLastPaperCode; ++code) {
        const PaperRow &row = kPapers[std::size_t(code - 1)];
        const double dx = std::abs(row.width - millimetres.width());
        const double dy = std::abs(row.length - millimetres.height());
        // Each axis must fit on its own and no rotation is tried, so 297 x 210 misses the portrait
        // 210 x 297 rows and can match only a row stored as 297 x 210.
        if (dx > kPaperToleranceMillimetres || dy > kPaperToleranceMillimetres)
            continue;
        // The strict less-than keeps the first of equal rows: 210 x 297 lies at distance 0 from
        // both codes 9 and 10, and 9 wins. A 148.52 x 209.9 sheet reaches code 11 at distance 0.52
        // + 0.1.
        if (nearest == 0 || dx + dy < nearestDistance) {
            nearest = code;
            nearestDistance = dx + dy;
        }
    }
    // 0 when no row lies within tolerance, including for an empty size.
    return nearest;
}

} // namespace platform::print
