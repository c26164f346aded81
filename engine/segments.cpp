/*
 * Builds the per-run tables over a contour's segments: signed widths and heights, plus coordinate
 * extents at two levels, small parts and the blocks made of them. PrepareSegments sizes everything
 * from the point count, outdates sums kept from earlier runs, then fills the lengths and extents.
 * Prepared tells whether a cache still fits a given state and sign mode.
 */
#include "engine/segments.h"

#include <algorithm>

namespace rectfit {

namespace {

void PrepareExtents(const State& state, SegmentCache& cache) {
  const double* x = &state.PointX[1];
  const double* y = &state.PointY[1];
  for (int j = 0; j < cache.Parts; ++j) {
    const int first = j * SegmentPart;
    cache.PartExtents[j] =
        ExtentOf(x + first, y + first, std::min(SegmentPart, cache.Segments - first));
  }
  // Blocks are folded from the part extents just computed, so the points are not scanned again;
  // the last block may have fewer parts.
  for (int b = 0; b < cache.Blocks; ++b) {
    const int firstPart = b * PartsPerBlock;
    const int endPart = std::min(cache.Parts, firstPart + PartsPerBlock);
    BlockExtent e = cache.PartExtents[firstPart];
    for (int j = firstPart + 1; j < endPart; ++j) {
      const BlockExtent& part = cache.PartExtents[j];
      // One part that is not finite makes its whole block not finite.
      e.Finite = e.Finite && part.Finite;
      e.XMin = std::min(e.XMin, part.XMin);
      e.XMax = std::max(e.XMax, part.XMax);
      e.YMin = std::min(e.YMin, part.YMin);
      e.YMax = std::max(e.YMax, part.YMax);
    }
    cache.Extents[b] = e;
    cache.BlockXMin[b] = e.XMin;
    cache.BlockXMax[b] = e.XMax;
    cache.BlockYMin[b] = e.YMin;
    cache.BlockYMax[b] = e.YMax;
    cache.BlockFinite[b] = e.Finite;
  }
}

}  // namespace

void PrepareSegments(const State& state, bool signedTerms, SegmentCache& cache) {
  cache.Source = &state;
  cache.PointCount = state.PointCount;
  cache.SignedTerms = signedTerms;
  // A new run: every band sum kept so far counts as never summed.
  if (++cache.Run == 0) {
    // The run counter has wrapped to 0, so stamps from long ago could match new run numbers.
    // Clearing must precede the resizes below, which give the emptied bands their sizes back.
    for (auto& band : cache.Bands)
      band = BandBlocks{};
    for (auto& shared : cache.Shared)
      shared.assign(shared.size(), SharedUnits{});
    cache.Run = 1;
  }
  // With no points this gives 0, not −1, so every count below is 0 too.
  cache.Segments = std::max(0, state.PointCount - 1);
  // Rounds up: SegmentBlock + 1 segments need 2 blocks.
  cache.Blocks = (cache.Segments + SegmentBlock - 1) / SegmentBlock;
  cache.Parts = (cache.Segments + SegmentPart - 1) / SegmentPart;
  const auto segments = static_cast<std::size_t>(cache.Segments);
  cache.SignedWidth.resize(segments);
  cache.SignedHeight.resize(segments);
  cache.Extents.resize(static_cast<std::size_t>(cache.Blocks));
  cache.PartExtents.resize(static_cast<std::size_t>(cache.Parts));
  for (auto* bound : {&cache.BlockXMin, &cache.BlockXMax, &cache.BlockYMin, &cache.BlockYMax})
    bound->resize(static_cast<std::size_t>(cache.Blocks));
  cache.BlockFinite.resize(static_cast<std::size_t>(cache.Blocks));
  const auto blocks = static_cast<std::size_t>(cache.Blocks);
  for (auto& band : cache.Bands) {
    band.Inside.resize(blocks);
    band.Blocks.resize(blocks);
    band.InsideNow.resize(blocks);
    band.Changed.resize(blocks);
    band.Parts.resize(static_cast<std::size_t>(cache.Parts));
  }
  for (auto& shared : cache.Shared)
    shared.resize(static_cast<std::size_t>(cache.Parts));
  cache.Terms.resize(std::max(KernelTerms, SegmentBlock));
  PrepareSegmentLengths(&state.PointX[1], &state.PointY[1], cache.Segments, signedTerms,
                        cache.SignedWidth.data(), cache.SignedHeight.data());
  PrepareExtents(state, cache);
}

// Compares the state's address, not its coordinates: after points change in place with the same
// count, PrepareSegments must be called again.
bool Prepared(const SegmentCache& cache, const State& state, bool signedTerms) {
  return cache.Source == &state && cache.PointCount == state.PointCount &&
         cache.SignedTerms == signedTerms;
}

}  // namespace rectfit
