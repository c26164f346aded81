#include "engine/bandsum.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/kernels.h"
#include "engine/ordersum.h"

namespace rectfit {

// Each band sum adds, for every segment whose first point lies in the band, the term that the
// last of three tests decides, in segment order. The sums go block by block and, within a
// block that cannot be taken whole, part by part. A block or part without a first point in the
// band adds only zeros and is passed over (a sum that starts at +0 is never -0, so adding 0
// leaves it as it is). One whose terms cannot have changed since its last sum adds what it
// added then: when the running sum enters it with the same bits, the same result; when the
// sum lies in the binade of its run in units (ordersum.h), the same number of units.

namespace {

bool IsVertical(int k) {
  return k == 1 || k == 5 || k == 2 || k == 6;
}

BandLimits Limits(const State& s, int k) {
  switch (k) {
    case 1:
      return {s.BoxXMin, s.CandXMax, s.BoxYMin, s.BoxYMax};
    case 5:
      return {s.CandXMax, s.BoxXMax, s.BoxYMin, s.BoxYMax};
    case 2:
      return {s.CandXMin, s.BoxXMax, s.BoxYMin, s.BoxYMax};
    case 6:
      return {s.BoxXMin, s.CandXMin, s.BoxYMin, s.BoxYMax};
    case 3:
      return {s.BoxYMin, s.CandYMax, s.BoxXMin, s.BoxXMax};
    case 7:
      return {s.CandYMax, s.BoxYMax, s.BoxXMin, s.BoxXMax};
    case 4:
      return {s.CandYMin, s.BoxYMax, s.BoxXMin, s.BoxXMax};
    default:
      return {s.BoxYMin, s.CandYMin, s.BoxXMin, s.BoxXMax};
  }
}

BandInputs Inputs(const State& s, const SegmentCache& cache, int k) {
  BandInputs in;
  in.Vertical = IsVertical(k);
  if (in.Vertical) {
    in.P = &s.PointX[1];
    in.Q = &s.PointY[1];
    in.Length = cache.SignedWidth.data();
    in.FirstFactor = (k == 1 || k == 5) ? s.BoxYMax : std::fabs(s.BoxYMax);
    in.SecondFactor = std::fabs(s.BoxYMin);
  } else {
    in.P = &s.PointY[1];
    in.Q = &s.PointX[1];
    in.Length = cache.SignedHeight.data();
    in.FirstFactor = std::fabs(s.BoxXMin);
    in.SecondFactor = std::fabs(s.BoxXMax);
  }
  return in;
}

std::uint64_t Bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

/// The extent of a block or part seen from one band: p the band coordinate, q the other.
struct BandExtent {
  double PMin, PMax, QMin, QMax;
  bool Finite;
};

BandExtent SeenFrom(const BlockExtent& e, bool vertical) {
  return vertical ? BandExtent{e.XMin, e.XMax, e.YMin, e.YMax, e.Finite}
                  : BandExtent{e.YMin, e.YMax, e.XMin, e.XMax, e.Finite};
}

/// No first point of the extent lies in the band: its terms are all 0.
bool OutsideBand(const BandExtent& e, const BandLimits& lim) {
  return e.Finite & ((e.PMax < lim.Lo) | (e.PMin > lim.Hi));
}

/// Whether every segment whose first point lies in the extent has the same term with `now` as
/// with `then`. A band edge matters only between its two positions; the rectangle's lower edge
/// matters for points up to it (below or left test), its upper edge from it on (above or right).
bool SameTerms(const BandLimits& then, const BandLimits& now, const BandExtent& e) {
  const bool lo = (Bits(then.Lo) == Bits(now.Lo)) | ((e.PMax < then.Lo) & (e.PMax < now.Lo)) |
                  ((e.PMin > then.Lo) & (e.PMin > now.Lo));
  const bool hi = (Bits(then.Hi) == Bits(now.Hi)) | ((e.PMax < then.Hi) & (e.PMax < now.Hi)) |
                  ((e.PMin > then.Hi) & (e.PMin > now.Hi));
  const bool qLo = (Bits(then.QLo) == Bits(now.QLo)) | ((e.QMin > then.QLo) & (e.QMin > now.QLo));
  const bool qHi = (Bits(then.QHi) == Bits(now.QHi)) | ((e.QMax < then.QHi) & (e.QMax < now.QHi));
  return e.Finite & lo & hi & qLo & qHi;
}

/// Adds what a block or part added last time when its terms cannot have changed and the
/// running sum enters it with the same bits or in the binade of its run.
bool AddAsBefore(double& sum, BlockSum& block, unsigned run, const BandExtent& e,
                 const BandLimits& lim) {
  if (block.Run != run || !SameTerms(block.Limits, lim, e)) return false;
  const std::uint64_t entry = Bits(sum);
  if (entry == block.Entry) {
    sum = std::bit_cast<double>(block.Exit);
  } else if (AddBinadeRun(sum, block.Units)) {
    block.Entry = entry;
    block.Exit = Bits(sum);
  } else {
    return false;
  }
  // The terms are the same with both limits; the newer ones are the likelier to match next.
  block.Limits = lim;
  return true;
}

/// The terms of a part and their units: with the shorter loops when all its segments lie in
/// the band and take the same test.
bool PartTermUnits(const BandInputs& in, const BandLimits& lim, const BandExtent& e, int first,
                   int count, double scale, double* terms, std::int64_t& low, std::int64_t& high) {
  if (e.Finite && e.PMin >= lim.Lo && e.PMax <= lim.Hi) {
    // Vertical: above (first) then below (second); horizontal: left (first) then right.
    const bool allLow = e.QMax <= lim.QLo;   // below or left holds for every point
    const bool allHigh = e.QMin >= lim.QHi;  // above or right holds for every point
    const bool noneLow = e.QMin > lim.QLo;
    const bool noneHigh = e.QMax < lim.QHi;
    if (noneLow && noneHigh) return WithinTermUnits(in, first, count, scale, terms, low, high);
    const double* length = in.Length;
    if (in.Vertical) {
      if (allLow)
        return EdgeTermUnits(length, first, count, in.SecondFactor, scale, terms, low, high);
      if (allHigh && noneLow)
        return EdgeTermUnits(length, first, count, in.FirstFactor, scale, terms, low, high);
    } else {
      if (allHigh)
        return EdgeTermUnits(length, first, count, in.SecondFactor, scale, terms, low, high);
      if (allLow && noneHigh)
        return EdgeTermUnits(length, first, count, in.FirstFactor, scale, terms, low, high);
    }
  }
  return BandTermUnits(in, lim, first, count, scale, terms, low, high);
}

/// Sums a part afresh: its terms, as whole units when the running sum's binade allows and one
/// by one otherwise.
double SumAfresh(double sum, const BandInputs& in, const BandLimits& lim, const BandExtent& e,
                 int first, int count, double* terms, unsigned run, BlockSum& block) {
  block.Entry = Bits(sum);
  SumInUnits units = InUnits(sum);
  const double scale = UnitsUsable(units.Binade) ? UnitScale(units.Binade) : 0.0;
  std::int64_t low = 0, high = 0;
  const bool rounded = PartTermUnits(in, lim, e, first, count, scale, terms, low, high);
  // The run in units stands for these terms in this binade, whether or not it fits this time.
  block.Units = rounded ? BinadeRun{units.Binade, low, high} : BinadeRun{};
  if (rounded && AddUnits(units, low, high)) {
    sum = FromUnits(units);
  } else {
    for (int i = 0; i < count; ++i)
      sum += terms[i];
  }
  block.Exit = Bits(sum);
  block.Limits = lim;
  block.Run = run;
  return sum;
}

/// A block's run in units, gathered from its parts: there is one when every part that adds
/// anything has one, all in the same binade.
struct UnitsGathered {
  bool Whole = true;
  BinadeRun Run;

  void Add(const BinadeRun& part) {
    Whole = Whole && part.Binade != 0 && (Run.Binade == 0 || part.Binade == Run.Binade);
    Run.Binade = part.Binade;
    Run.Low += part.Low;
    Run.High += part.High;
  }
  BinadeRun Result() const { return Whole ? Run : BinadeRun{}; }
};

/// One band's sum over block b part by part, keeping what each part and the block added.
double SumBlock(double sum, SegmentCache& cache, const BandInputs& in, const BandLimits& lim, int k,
                int b) {
  BlockSum& block = cache.Sums[k][b];
  const int firstPart = b * PartsPerBlock;
  const int endPart = std::min(cache.Parts, firstPart + PartsPerBlock);
  block.Entry = Bits(sum);
  UnitsGathered units;
  for (int j = firstPart; j < endPart; ++j) {
    const BandExtent e = SeenFrom(cache.PartExtents[j], in.Vertical);
    if (OutsideBand(e, lim)) continue;
    BlockSum& part = cache.PartSums[k][j];
    if (!AddAsBefore(sum, part, cache.Run, e, lim)) {
      const int partFirst = j * SegmentPart;
      sum = SumAfresh(sum, in, lim, e, partFirst, std::min(SegmentPart, cache.Segments - partFirst),
                      cache.Terms.data(), cache.Run, part);
    }
    units.Add(part.Units);
  }
  block.Run = cache.Run;
  block.Limits = lim;
  block.Exit = Bits(sum);
  block.Units = units.Result();
  return sum;
}

}  // namespace

double SumBand(const State& state, SegmentCache& cache, int k) {
  const BandLimits lim = Limits(state, k);
  const BandInputs in = Inputs(state, cache, k);
  auto& sums = cache.Sums[k];
  double sum = 0;
  for (int b = 0; b < cache.Blocks; ++b) {
    const BandExtent e = SeenFrom(cache.Extents[b], in.Vertical);
    if (OutsideBand(e, lim)) continue;
    if (AddAsBefore(sum, sums[b], cache.Run, e, lim)) continue;
    sum = SumBlock(sum, cache, in, lim, k, b);
  }
  return sum;
}

}  // namespace rectfit
