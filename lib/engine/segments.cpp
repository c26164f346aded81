#include "engine/segments.h"

#include <algorithm>
#include <limits>

#include "engine/band.h"

namespace rectfit {

void Extents::Resize(int count, int padding) {
  const int whole = (count + padding - 1) / padding * padding;
  const auto size = static_cast<std::size_t>(whole);
  const double inf = std::numeric_limits<double>::infinity();
  for (auto* lower : {&XMin, &YMin})
    lower->assign(size, inf);
  for (auto* upper : {&XMax, &YMax})
    upper->assign(size, -inf);
  Finite.assign(size, 1);
}

void Extents::Set(int i, const PointExtent& e) {
  XMin[i] = e.XMin;
  XMax[i] = e.XMax;
  YMin[i] = e.YMin;
  YMax[i] = e.YMax;
  Finite[i] = e.Finite;
}

namespace {

void PrepareExtents(const EngineState& state, SegmentCache& cache) {
  const double* x = &state.PointX[1];
  const double* y = &state.PointY[1];
  for (int b = 0; b < cache.Blocks; ++b) {
    const int firstPart = b * PartsPerBlock;
    const int endPart = std::min(cache.Parts, firstPart + PartsPerBlock);
    PointExtent block;
    for (int j = firstPart; j < endPart; ++j) {
      const int first = j * PartTerms;
      const PointExtent part =
          ExtentOf(x + first, y + first, std::min(PartTerms, cache.Segments - first));
      cache.PartExtents.Set(j, part);
      if (j == firstPart) {
        block = part;
      } else {
        block.Finite = block.Finite && part.Finite;
        block.XMin = std::min(block.XMin, part.XMin);
        block.XMax = std::max(block.XMax, part.XMax);
        block.YMin = std::min(block.YMin, part.YMin);
        block.YMax = std::max(block.YMax, part.YMax);
      }
    }
    cache.BlockExtents.Set(b, block);
  }
}

}  // namespace

std::shared_ptr<SegmentCache> NewSegmentCache() {
  // One spare per thread: runs on one thread go one after another, so its spare is free again
  // once the runs that used it are over; runs on other threads never share it.
  thread_local std::shared_ptr<SegmentCache> spare;
  if (spare && spare.use_count() == 1) return spare;
  auto cache = std::make_shared<SegmentCache>();
  if (!spare) spare = cache;
  return cache;
}

void PrepareSegments(const EngineState& state, bool signedTerms, SegmentCache& cache) {
  cache.Source = &state;
  cache.PointCount = state.PointCount;
  cache.SignedTerms = signedTerms;
  // A new run: every band sum kept so far counts as never summed.
  if (++cache.RunNumber == 0) {
    for (auto& band : cache.Bands)
      band = BandBlocks{};
    for (auto& shared : cache.Shared)
      shared.assign(shared.size(), SharedUnits{});
    for (auto& shared : cache.SharedBlocks)
      shared.assign(shared.size(), SharedUnits{});
    cache.RunNumber = 1;
  }
  cache.Segments = std::max(0, state.PointCount - 1);
  cache.Blocks = (cache.Segments + SegmentBlock - 1) / SegmentBlock;
  cache.Parts = (cache.Segments + PartTerms - 1) / PartTerms;
  const auto segments = static_cast<std::size_t>(cache.Segments);
  const auto blocks = static_cast<std::size_t>(cache.Blocks);
  const auto parts = static_cast<std::size_t>(cache.Parts);
  cache.SignedWidth.resize(segments);
  cache.SignedHeight.resize(segments);
  cache.BlockExtents.Resize(cache.Blocks, BlockPadding);
  cache.PartExtents.Resize(cache.Parts, PartsPerBlock);
  const std::size_t paddedBlocks = cache.BlockExtents.Finite.size();
  const std::size_t paddedParts = cache.PartExtents.Finite.size();
  for (std::size_t k = 0; k < cache.Bands.size(); ++k) {
    BandBlocks& band = cache.Bands[k];
    // Nothing is inside yet: a block or part holds a sum only once this run has summed it.
    band.Inside.assign(paddedBlocks, 0);
    band.Blocks.resize(blocks);
    band.InBand.resize(paddedBlocks);
    // A strip keeps only its blocks' sums (SumStrip); entry 0 stands for no band.
    if (k == 0 || IsStrip(static_cast<Band>(k))) continue;
    band.PartInside.assign(paddedParts, 0);
    band.Parts.resize(parts);
    band.PartsKept.assign(blocks, 0);
    band.Stretches.resize(blocks);
    band.Steps.resize(blocks * PartsPerBlock);
    band.StepCount.assign(blocks, 0);
    // Room for every kept part's terms now, so that the evaluations allocate nothing.
    band.TermSlots.clear();
    band.TermSlots.reserve(static_cast<std::size_t>(KeptTermParts) * PartTerms);
    band.SlotPart.clear();
    band.SlotPart.reserve(KeptTermParts);
    band.InsideNow.resize(paddedBlocks);
    band.Changed.resize(paddedBlocks);
  }
  for (auto& shared : cache.Shared)
    shared.resize(parts);
  for (auto& shared : cache.SharedBlocks)
    shared.resize(blocks);
  PrepareSegmentLengths(&state.PointX[1], &state.PointY[1], cache.Segments, signedTerms,
                        cache.SignedWidth.data(), cache.SignedHeight.data());
  PrepareExtents(state, cache);
}

bool Prepared(const SegmentCache& cache, const EngineState& state, bool signedTerms) {
  return cache.Source == &state && cache.PointCount == state.PointCount &&
         cache.SignedTerms == signedTerms;
}

}  // namespace rectfit
