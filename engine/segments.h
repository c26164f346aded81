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

/// What the last sum of one band over one block or part left: the limits its terms were
/// computed with, the running sum on entering and on leaving it (as bits), and its run in units
/// when it was summed inside one binade.
struct BlockSum {
  unsigned Run = 0;  // the cache's run that wrote it; an older one counts as never summed
  BandLimits Limits;
  std::uint64_t Entry = 0, Exit = 0;
  BinadeRun Units;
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
  /// Per band k = 1..8, per block and per part.
  std::array<std::vector<BlockSum>, 9> Sums, PartSums;
  /// Room for one part's terms.
  std::vector<double> Terms;
};

/// Fills the cache from the state's contour for a run with or without the sign rule.
void PrepareSegments(const State& state, bool signedTerms, SegmentCache& cache);

/// Whether the cache stands for this state's contour and sign rule.
bool Prepared(const SegmentCache& cache, const State& state, bool signedTerms);

}  // namespace rectfit
