// The engine's own sums, the one part of a run that the step-by-step engine does otherwise.

#include <algorithm>

#include "engine/bandsum.h"
#include "engine/engine.h"
#include "engine/kernels.h"
#include "engine/ordersum.h"
#include "engine/segments.h"

namespace rectfit {

namespace {

SegmentCache& CacheOf(RunContext& run) {
  if (!run.Segments) run.Segments = NewSegmentCache();
  return *run.Segments;
}

/// The area under the contour's segments 1-2 .. (N-1)-N, signed by direction for a file
/// contour, AreaTermsPerPass terms at a time. Prepares the segments for the run's evaluations.
ContourAreaSum FastContourArea(const EngineState& state, RunContext& run) {
  SegmentCache& cache = CacheOf(run);
  const bool signedTerms = run.SourceKind == ContourKind::Points;
  PrepareSegments(state, signedTerms, cache);
  double* terms = cache.Terms.data();
  ContourAreaSum area;
  for (int first = 0; first < cache.Segments; first += AreaTermsPerPass) {
    const int count = std::min(AreaTermsPerPass, cache.Segments - first);
    AreaTerms(&state.PointX[first + 1], &state.PointY[first + 1], count, signedTerms, terms);
    area.Sum = AddInOrder(area.Sum, terms, count);
    // The last segment's term is the last one computed.
    area.LastTerm = terms[count - 1];
  }
  return area;
}

/// The band sums from the segments as the run prepared them (prepared again if the cache is
/// missing or stands for another contour length, state or sign rule).
std::array<double, 9> FastBandSums(const EngineState& state, RunContext& run) {
  SegmentCache& cache = CacheOf(run);
  const bool signedTerms = run.SourceKind == ContourKind::Points;
  if (!Prepared(cache, state, signedTerms)) PrepareSegments(state, signedTerms, cache);
  std::array<double, 9> sums{};
  for (const Band k : AllBands)
    sums[IndexOf(k)] = SumBand(state, run.Scratch, cache, k);
  return sums;
}

/// Whether the contour is short enough for the plain sums to cost less than the blocks.
bool PlainSumsPay(const EngineState& state) {
  return state.PointCount - 1 < PlainSumsBelow;
}

/// The contour area by the plain sums for a short contour, else by the blocks.
ContourAreaSum ChosenContourArea(const EngineState& state, RunContext& run) {
  return PlainSumsPay(state) ? PlainSums.ContourArea(state, run) : FastContourArea(state, run);
}

std::array<double, 9> ChosenBandSums(const EngineState& state, RunContext& run) {
  return PlainSumsPay(state) ? PlainSums.BandSums(state, run) : FastBandSums(state, run);
}

}  // namespace

const RunSums BlockSums{FastContourArea, FastBandSums};
const RunSums FastSums{ChosenContourArea, ChosenBandSums};

}  // namespace rectfit
