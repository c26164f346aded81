#pragma once

#include <cstdint>
#include <limits>

namespace rectfit {

/// The unit roundoff of a double.
constexpr double Epsilon = 0x1p-53;

// ---- What the error margins rest on ----
//
// A rounded operation on doubles returns its exact result times 1 + d, |d| <= Epsilon (away from
// underflow and overflow), and rounding to nearest is monotone. Every figure below is a count of
// such roundings, each bounded by Epsilon times a magnitude the figure knows: the contour's area
// A, its height H and width W, the total variations V_X and V_Y of x and y along it, and a
// rectangle's box area. Second-order terms (Epsilon times a margin) are covered by the room that
// each count leaves; each count is tied to its argument by a static_assert.

/// Roundings of the figures a margin is made of: a box area (two differences and a product);
/// a type II figure (its box, the difference and the division); the smallest rectangle's area
/// outside the contour (its box and the difference); the bound it is compared with (the outer
/// box, the product with the threshold and the sum with the slack).
constexpr int BoxRoundings = 3;
constexpr int TypeTwoRoundings = BoxRoundings + 2;
constexpr int InnerOutsideRoundings = BoxRoundings + 1;
constexpr int TypeTwoBoundRoundings = BoxRoundings + 2;

// 1. A table entry, per unit of Epsilon·(H·V_X + W·V_Y + A) (EntryRoundings). Each piece of an
// edge in a column has width w and a term of at most |w|·H (heights are taken from the least y and
// clamped to the contour's top): the width is one difference, the mean clamped height at most
// seven roundings of quantities that are not negative (its longest form), and one product, so
// nine roundings of at most |w|·H each; the widths of all pieces add up to V_X. Adding a column's
// three terms of a row takes two more. A piece's interpolated end (HeightAt: five roundings of the
// edge's rise) is shared by the two pieces it joins, which moves their corner by at most
// 5·Epsilon·|rise| and an entry by that times the piece's width: 5·Epsilon·W·V_Y in all. The sums
// carried across the columns (their errors carried along), the value read from them and the runs'
// totals added afterwards cost a few Epsilon·A. (The sideways table, for the bottom and top
// lines, swaps x and y, and the bound is the same.) That leaves RoomForColumnsAndPlace for what
// the count assumes: the plain running sums of one column add at most its k pieces, k - 1
// roundings, and an interpolated end is itself a double, Epsilon·|y| off (y as the table takes
// it), which moves an entry by at most Epsilon·max|y|·V_X; both fit when (k - 1) + max|y|/H <= 5.
// The table takes every y from the contour's least y wherever that subtraction is exact, which is
// wherever the contour lies within a factor of two of it (LevelledOutline): there |y| <= H. Where
// it is not, the contour reaches across the x axis or nearer to it than its height, so |y| < 2H
// (MostHeightPerHeight) however far it lies from the origin along x. That leaves room for
// PiecesPerColumnCovered pieces of the contour in one column (a convex contour has two); a
// contour with more in one column can exceed this count.
constexpr int PieceTermRoundings = 9;
constexpr int RowTermSums = 2;
constexpr int InterpolationRoundings = 5;
constexpr int RoomForColumnsAndPlace = 5;
constexpr double EntryRoundings = 16;
constexpr double MostHeightPerHeight = 2;
constexpr int PiecesPerColumnCovered = 4;
static_assert(PieceTermRoundings + RowTermSums + RoomForColumnsAndPlace <= EntryRoundings &&
              InterpolationRoundings <= EntryRoundings);
static_assert((PiecesPerColumnCovered - 1) + MostHeightPerHeight <= RoomForColumnsAndPlace);

// 2. A rectangle's area (AreaError): (R_t - L_t) - (R_b - L_b) reads EntriesPerArea entries, each
// within the entry error e, and rounds AreaSubtractions results, each an area within [0, A] up
// to 4e: 4e + 3·Epsilon·(A + 4e), which is at most 4e + AreaRoundings·Epsilon·A while e <= A/3
// (any contour whose (H·V_X + W·V_Y)/A is below 10^14).
constexpr double EntriesPerArea = 4;
constexpr int AreaSubtractions = 3;
constexpr double AreaRoundings = 8;
static_assert(AreaSubtractions * (1 + EntriesPerArea / 3) <= AreaRoundings);

// 3. The type I bound of a cell (OuterAreaErrors): every rectangle of the cell lies inside its
// largest one, so it holds at most that one's exact area, at most its AreaInside + err; its own
// AreaInside is at most err above its exact area. Monotone rounding keeps the sum
// OuterArea + 2·err at or above every such AreaInside, and Type1For never rises with the area.
constexpr double OuterAreaErrors = 2;
static_assert(OuterAreaErrors >= 2);

// 4. The type II bound of a cell (the slack, SlackAreaErrors·err + SlackBoxRoundings·Epsilon·B,
// B the largest rectangle's box). Every rectangle R of the cell holds the smallest one, so it
// leaves at least that one's area outside, o, and its box b is at most B: its exact type II error
// is at least o/B. A cell goes when the computed o, at most (o + 3·Epsilon·B + err)(1 + Epsilon),
// exceeds the bound, at least (T·B + slack)(1 - 5·Epsilon) (T the threshold, at most 1 where it
// bounds anything); then o > T·B + 3·err + (16 - 9)·Epsilon·B. R's computed type II error exceeds
// T once o > T·b + err + 5·Epsilon·B (its area read with err, its figure rounded five times), so
// no rectangle of the cell can be within the threshold. The counts needed: more than 2 errors of
// the area, more than 4 + 5 + 5 roundings of the box.
constexpr double SlackAreaErrors = 4;
constexpr double SlackBoxRoundings = 16;
static_assert(SlackAreaErrors > 2 &&
              SlackBoxRoundings > InnerOutsideRoundings + TypeTwoBoundRoundings + TypeTwoRoundings);

// 5. Ties (TieWidth): two figures of the same kind, each within err/area + TypeTwoRoundings·
// Epsilon of its exact value (a type I figure rounds less), differ by the exact difference give or
// take 2·err/area + 2·TypeTwoRoundings·Epsilon; figures closer than that may be in either order
// exactly, so they must tie and go by the rule. max(TieFloor, TieAreaErrors·err/area) is at least
// that when TieAreaErrors > 2 and TieFloor·(TieAreaErrors - 2) >= 2·TypeTwoRoundings·Epsilon·
// TieAreaErrors; 8 leaves a factor of four over the figures' own errors, so the ties do not hinge
// on the bound being tight.
constexpr double TieAreaErrors = 8;
constexpr double TieFloor = 1e-13;
static_assert(TieAreaErrors > 2 &&
              TieFloor * (TieAreaErrors - 2) >= 2 * TypeTwoRoundings * Epsilon * TieAreaErrors);

constexpr double Infinity = std::numeric_limits<double>::infinity();

/// More places per edge than this are refused before anything is allocated for them.
constexpr std::int64_t MaxLinesPerAxis = std::int64_t{1} << 28;

}  // namespace rectfit
