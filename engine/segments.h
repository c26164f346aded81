#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/state/state.h"
#include "engine/kernels.h"
#include "engine/ordersum.h"

namespace rectfit {

/// Consecutive segments that the band sums take as one block, and as one part of a block.
inline constexpr int SegmentBlock = 256;
inline constexpr int SegmentPart = 32;
inline constexpr int PartsPerBlock = SegmentBlock / SegmentPart;

/// The extent of the first points (the points that decide the bands) of a block or a part;
/// one with a point that is not finite is always summed afresh.
using BlockExtent = PointExtent;

/// What the last sum of one band over a part left: the limits its terms were computed with,
/// the running sum on entering and on leaving it (as bits), and its run in units when it could
/// be rounded in one binade.
struct BlockSum {
  unsigned Run = 0;  // the cache's run that wrote it; an older one counts as never summed
  BandLimits Limits;
  std::uint64_t Entry = 0, Exit = 0;
  BinadeRun Units;
};

/// What one band's sum over a block left at the run's last evaluation: the running sum on
/// entering and on leaving it (as bits) and its run in units.
struct BlockRun {
  std::uint64_t Entry = 0, Exit = 0;
  BinadeRun Units;
};

/// A part's terms rounded to units by one band, for the others: the terms of a part whose
/// segments all lie in the band and take one test depend only on that test and its factor, so
/// another band that sees the part the same way can take the units without the terms.
struct SharedUnits {
  unsigned Run = 0;  // the cache's run that wrote it; an older one counts as never written
  PartShape Shape = PartShape::Mixed;
  std::uint64_t Factor = 0;  // bits of the edge test's factor (0 for the within test)
  int Binade = 0;
  std::int64_t Low = 0, High = 0;
};

/// One band's sums as the run's last evaluation left them. Every block that had a first point
/// in the band then (Inside) holds its sum for the limits of that evaluation (Last); every part
/// holds its own limits.
struct BandBlocks {
  unsigned Run = 0;  // the cache's run of the last evaluation; another: nothing is kept
  BandLimits Last;
  std::vector<unsigned char> Inside;
  std::vector<BlockRun> Blocks;
  /// Per block, for the evaluation under way: whether it has a first point in the band, and
  /// whether its terms may differ from the last evaluation's.
  std::vector<unsigned char> InsideNow, Changed;
  std::vector<BlockSum> Parts;
};

/// The contour's segments prepared for the evaluations of one run: the parts of every term that
/// do not depend on the rectangle, per segment i (from point i + 1 to point i + 2, counted from
/// 0), the blocks' extents and the band sums of the last evaluations. Built by StartRun; it
/// stands for the contour as it was then.
struct SegmentCache {
  const State* Source = nullptr;
  unsigned Run = 0;
  int PointCount = -1;
  bool SignedTerms = false;

  int Segments = 0;
  int Blocks = 0;
  int Parts = 0;
  /// Width and height, negated when the sign rule makes the segment count backwards.
  std::vector<double> SignedWidth, SignedHeight;
  std::vector<BlockExtent> Extents, PartExtents;
  /// The blocks' extents again, one array per bound, for the passes over all blocks.
  std::vector<double> BlockXMin, BlockXMax, BlockYMin, BlockYMax;
  std::vector<unsigned char> BlockFinite;
  /// Per band k = 1..8.
  std::array<BandBlocks, 9> Bands;
  /// Per part, the last units shared by a vertical band [1] and a horizontal one [0].
  std::array<std::vector<SharedUnits>, 2> Shared;
  /// Room for one part's terms.
  std::vector<double> Terms;
};

/// Fills the cache from the state's contour for a run with or without the sign rule.
void PrepareSegments(const State& state, bool signedTerms, SegmentCache& cache);

/// Whether the cache stands for this state's contour and sign rule.
bool Prepared(const SegmentCache& cache, const State& state, bool signedTerms);

}  // namespace rectfit
