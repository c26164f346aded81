#include "engine/bandsum.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/kernels.h"
#include "engine/ordersum.h"

namespace rectfit {

// Each band sum adds, for every segment whose first point lies in the band, the term that the
// last of three tests decides, in segment order. The sums go block by block. A block without a
// first point in the band adds only zeros and is passed over (a sum that starts at +0 is never
// -0, so adding 0 leaves it as it is). A block whose terms cannot have changed since the last
// evaluation adds what it added then: when the running sum enters it with the same bits, the
// same result; when the sum lies in the binade of its run in units (ordersum.h), the same
// number of units, and a stretch of such blocks in one binade adds its units at once. The other
// blocks go part by part, each part taken as before in the same way or summed afresh.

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
  if (!e.Finite) return false;
  if (Bits(then.Lo) != Bits(now.Lo) && !((e.PMax < then.Lo) & (e.PMax < now.Lo)) &&
      !((e.PMin > then.Lo) & (e.PMin > now.Lo)))
    return false;
  if (Bits(then.Hi) != Bits(now.Hi) && !((e.PMax < then.Hi) & (e.PMax < now.Hi)) &&
      !((e.PMin > then.Hi) & (e.PMin > now.Hi)))
    return false;
  if (Bits(then.QLo) != Bits(now.QLo) && !((e.QMin > then.QLo) & (e.QMin > now.QLo))) return false;
  return Bits(then.QHi) == Bits(now.QHi) || ((e.QMax < then.QHi) & (e.QMax < now.QHi));
}

/// Adds what a block or part whose terms are the same as at its last sum added then, when the
/// running sum enters it with the same bits or in the binade of its run.
template <class Sum>
bool AddSameTerms(double& sum, Sum& block) {
  const std::uint64_t entry = Bits(sum);
  if (entry == block.Entry) {
    sum = std::bit_cast<double>(block.Exit);
  } else if (AddBinadeRun(sum, block.Units)) {
    block.Entry = entry;
    block.Exit = Bits(sum);
  } else {
    return false;
  }
  return true;
}

/// Whether the terms of a block or part cannot have changed since its last sum in this run.
bool Unchanged(const BlockSum& block, unsigned run, const BandExtent& e, const BandLimits& lim) {
  return block.Run == run && SameTerms(block.Limits, lim, e);
}

/// How the segments of a part take their terms: all in the band with one test, when its
/// extent shows it, which lets the kernel skip the tests.
PartShape ShapeOf(const BandExtent& e, const BandLimits& lim, bool vertical) {
  if (!(e.Finite && e.PMin >= lim.Lo && e.PMax <= lim.Hi)) return PartShape::Mixed;
  const bool allLow = e.QMax <= lim.QLo;   // below (vertical) or left holds for every point
  const bool allHigh = e.QMin >= lim.QHi;  // above (vertical) or right holds for every point
  const bool noneLow = e.QMin > lim.QLo;
  const bool noneHigh = e.QMax < lim.QHi;
  if (noneLow && noneHigh) return PartShape::Within;
  // Vertical bands test above, then below; horizontal ones left, then right: the last wins.
  if (vertical) {
    if (allLow) return PartShape::SecondEdge;
    if (allHigh && noneLow) return PartShape::FirstEdge;
  } else {
    if (allHigh) return PartShape::SecondEdge;
    if (allLow && noneHigh) return PartShape::FirstEdge;
  }
  return PartShape::Mixed;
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

/// Stands for "no running sum kept": a signalling NaN, which no addition produces.
constexpr std::uint64_t NoSum = 0x7FF0DEAD00000000;

/// The parts of one block that are summed afresh: their terms, computed together when the
/// first of them is reached, and their units in the binade the running sum had then. Units that
/// another band shared for the same terms in that binade are taken instead, and the terms only
/// computed if they are needed after all.
struct FreshParts {
  // Filled as the parts are taken in; left uninitialised so that a block costs no clearing.
  PartJob Jobs[PartsPerBlock];
  PartUnits Units[PartsPerBlock];
  int Binade[PartsPerBlock];
  bool HasTerms[PartsPerBlock];
  int Count = 0;
};

std::uint64_t FactorOf(const BandInputs& in, PartShape shape) {
  switch (shape) {
    case PartShape::FirstEdge:
      return Bits(in.FirstFactor);
    case PartShape::SecondEdge:
      return Bits(in.SecondFactor);
    default:
      return 0;
  }
}

class FreshSums {
 public:
  FreshSums(SegmentCache& cache, const BandInputs& in, const BandLimits& lim)
      : cache_(cache), in_(in), lim_(lim), shared_(cache.Shared[in.Vertical ? 1 : 0]) {}

  int Add(int part, int first, int count, PartShape shape) {
    const int n = fresh_.Count++;
    fresh_.Jobs[n] = PartJob{first, count, shape, n};
    parts_[n] = part;
    return n;
  }

  /// Terms and units of the parts from `from` on, at the binade of `sum`.
  void Compute(int from, double sum) {
    const int binade = InUnits(sum).Binade;
    const bool usable = UnitsUsable(binade);
    PartJob jobs[PartsPerBlock];
    int count = 0;
    for (int n = from; n < fresh_.Count; ++n) {
      fresh_.Binade[n] = usable ? binade : 0;
      fresh_.HasTerms[n] = false;
      if (usable && TakeShared(n, binade)) continue;
      jobs[count++] = fresh_.Jobs[n];
      fresh_.HasTerms[n] = true;
    }
    if (count == 0) return;
    BandPartTermUnits(in_, lim_, jobs, count, usable ? UnitScale(binade) : 0.0, cache_.Terms.data(),
                      fresh_.Units);
    for (int i = 0; i < count; ++i)
      Share(jobs[i].Slot);
  }

  /// Adds fresh part n to sum: as whole units when the sum lies in their binade (rounding them
  /// again if it moved to another) and one by one otherwise.
  double AddTo(double sum, int n, BlockSum& part) {
    const PartJob& job = fresh_.Jobs[n];
    SumInUnits units = InUnits(sum);
    PartUnits& u = fresh_.Units[n];
    const double* terms = cache_.Terms.data() + n * PartTerms;
    if (u.Rounded && fresh_.Binade[n] != units.Binade) u.Rounded = false;
    if (!u.Rounded && UnitsUsable(units.Binade) && fresh_.Binade[n] != units.Binade) {
      if (!TakeShared(n, units.Binade)) {
        NeedTerms(n);
        u.Rounded = RoundToUnits(terms, job.Count, UnitScale(units.Binade), u.Low, u.High);
      }
      fresh_.Binade[n] = units.Binade;
    }
    part.Entry = Bits(sum);
    // The run in units stands for these terms in this binade, whether or not it fits this time.
    part.Units = u.Rounded ? BinadeRun{units.Binade, u.Low, u.High} : BinadeRun{};
    if (u.Rounded && AddUnits(units, u.Low, u.High)) {
      sum = FromUnits(units);
    } else {
      NeedTerms(n);
      for (int i = 0; i < job.Count; ++i)
        sum += terms[i];
    }
    part.Exit = Bits(sum);
    part.Limits = lim_;
    part.Run = cache_.Run;
    return sum;
  }

  const PartUnits& UnitsOf(int n) const { return fresh_.Units[n]; }
  int BinadeOf(int n) const { return fresh_.Binade[n]; }

  /// Records fresh part n as added in units with the block (no running sum of its own).
  void Record(int n, BlockSum& part) const {
    const PartUnits& u = fresh_.Units[n];
    part.Units = BinadeRun{fresh_.Binade[n], u.Low, u.High};
    part.Entry = part.Exit = NoSum;
    part.Limits = lim_;
    part.Run = cache_.Run;
  }

 private:
  bool TakeShared(int n, int binade) {
    const PartJob& job = fresh_.Jobs[n];
    if (job.Shape == PartShape::Mixed) return false;
    const SharedUnits& s = shared_[parts_[n]];
    if (s.Run != cache_.Run || s.Shape != job.Shape || s.Factor != FactorOf(in_, job.Shape) ||
        s.Binade != binade)
      return false;
    fresh_.Units[n] = PartUnits{true, s.Low, s.High};
    return true;
  }

  void Share(int n) {
    const PartJob& job = fresh_.Jobs[n];
    const PartUnits& u = fresh_.Units[n];
    if (job.Shape == PartShape::Mixed || !u.Rounded || fresh_.Binade[n] == 0) return;
    shared_[parts_[n]] = SharedUnits{cache_.Run,       job.Shape, FactorOf(in_, job.Shape),
                                     fresh_.Binade[n], u.Low,     u.High};
  }

  /// Computes part n's terms if they were not (its units were taken from another band).
  void NeedTerms(int n) {
    if (fresh_.HasTerms[n]) return;
    PartUnits ignored[PartsPerBlock];
    BandPartTermUnits(in_, lim_, &fresh_.Jobs[n], 1, 0.0, cache_.Terms.data(), ignored);
    fresh_.HasTerms[n] = true;
  }

  SegmentCache& cache_;
  const BandInputs& in_;
  const BandLimits& lim_;
  std::vector<SharedUnits>& shared_;
  FreshParts fresh_;
  int parts_[PartsPerBlock];
};

/// One band's sum over block b part by part, keeping what each part and the block added. The
/// parts that cannot be taken as before are computed together, when the first of them is
/// reached.
double SumBlock(double sum, SegmentCache& cache, const BandInputs& in, const BandLimits& lim,
                BandBlocks& band, int b) {
  BlockRun& block = band.Blocks[b];
  const int firstPart = b * PartsPerBlock;
  const int parts = std::min(cache.Parts, firstPart + PartsPerBlock) - firstPart;
  BandExtent extents[PartsPerBlock];
  bool inside[PartsPerBlock], same[PartsPerBlock];
  for (int j = 0; j < parts; ++j) {
    extents[j] = SeenFrom(cache.PartExtents[firstPart + j], in.Vertical);
    const BlockSum& part = band.Parts[firstPart + j];
    inside[j] = !OutsideBand(extents[j], lim);
    same[j] = inside[j] && Unchanged(part, cache.Run, extents[j], lim);
  }
  block.Entry = Bits(sum);
  FreshSums fresh(cache, in, lim);
  int freshOf[PartsPerBlock];
  std::fill(freshOf, freshOf + PartsPerBlock, -1);
  bool batched = false;
  // When the parts taken as before all have runs in the sum's binade, the others are computed
  // in it too, and the block may go as one run.
  SumInUnits entry = InUnits(sum);
  bool whole = UnitsUsable(entry.Binade);
  for (int j = 0; j < parts && whole; ++j)
    whole = !inside[j] || !same[j] || band.Parts[firstPart + j].Units.Binade == entry.Binade;
  if (whole) {
    int from = -1;
    for (int j = 0; j < parts; ++j) {
      if (!inside[j] || same[j]) continue;
      const int first = (firstPart + j) * SegmentPart;
      freshOf[j] = fresh.Add(firstPart + j, first, std::min(SegmentPart, cache.Segments - first),
                             ShapeOf(extents[j], lim, in.Vertical));
      if (from < 0) from = freshOf[j];
    }
    if (from >= 0) fresh.Compute(from, sum);
    batched = true;
    std::int64_t low = 0, high = 0;
    for (int j = 0; j < parts && whole; ++j) {
      if (!inside[j]) continue;
      if (same[j]) {
        low += band.Parts[firstPart + j].Units.Low;
        high += band.Parts[firstPart + j].Units.High;
      } else {
        const PartUnits& u = fresh.UnitsOf(freshOf[j]);
        whole = u.Rounded && fresh.BinadeOf(freshOf[j]) == entry.Binade;
        low += u.Low;
        high += u.High;
      }
    }
    if (whole && AddUnits(entry, low, high)) {
      for (int j = 0; j < parts; ++j) {
        if (!inside[j]) continue;
        BlockSum& part = band.Parts[firstPart + j];
        if (same[j]) {
          part.Limits = lim;
        } else {
          fresh.Record(freshOf[j], part);
        }
      }
      sum = FromUnits(entry);
      block.Exit = Bits(sum);
      block.Units = BinadeRun{entry.Binade, low, high};
      return sum;
    }
  }
  UnitsGathered units;
  for (int j = 0; j < parts; ++j) {
    if (!inside[j]) continue;
    BlockSum& part = band.Parts[firstPart + j];
    if (same[j] && AddSameTerms(sum, part)) {
      // The terms are the same with both limits; the newer ones are the likelier to match next.
      part.Limits = lim;
      units.Add(part.Units);
      continue;
    }
    if (freshOf[j] < 0) {
      // The first part to compute brings in every later one that cannot be taken as before; a
      // part that could but did not is computed on its own.
      int from = -1;
      for (int m = j; m < parts; ++m) {
        if (m > j && (batched || !inside[m] || same[m])) continue;
        const int first = (firstPart + m) * SegmentPart;
        freshOf[m] = fresh.Add(firstPart + m, first, std::min(SegmentPart, cache.Segments - first),
                               ShapeOf(extents[m], lim, in.Vertical));
        if (from < 0) from = freshOf[m];
      }
      fresh.Compute(from, sum);
      batched = true;
    }
    sum = fresh.AddTo(sum, freshOf[j], part);
    units.Add(part.Units);
  }
  block.Exit = Bits(sum);
  block.Units = units.Result();
  return sum;
}

/// Marks, for the evaluation under way, the blocks with a first point in the band and those
/// whose terms may differ from the last evaluation's.
void FindChanged(const SegmentCache& cache, const BandLimits& lim, bool vertical, bool kept,
                 BandBlocks& band) {
  const BandExtents e =
      vertical ? BandExtents{cache.BlockXMin.data(), cache.BlockXMax.data(), cache.BlockYMin.data(),
                             cache.BlockYMax.data(), cache.BlockFinite.data()}
               : BandExtents{cache.BlockYMin.data(), cache.BlockYMax.data(), cache.BlockXMin.data(),
                             cache.BlockXMax.data(), cache.BlockFinite.data()};
  MarkChangedBlocks(e, cache.Blocks, lim, ChangeBetween(band.Last, lim), band.Inside.data(), kept,
                    band.InsideNow.data(), band.Changed.data());
}

/// From block b on, the unchanged blocks that add as one run in units with the sum: those
/// outside the band and those with runs in the sum's binade. Adds them and returns the block
/// after them, or b (sum unchanged) when they do not fit in the binade.
int AddStretch(double& sum, const BandBlocks& band, int b, int blocks) {
  SumInUnits units = InUnits(sum);
  std::int64_t low = 0, high = 0;
  int end = b;
  for (; end < blocks && band.Changed[end] == 0; ++end) {
    if (band.Inside[end] == 0) continue;
    const BinadeRun& run = band.Blocks[end].Units;
    if (run.Binade != units.Binade) break;
    low += run.Low;
    high += run.High;
  }
  if (end == b || !AddUnits(units, low, high)) return b;
  sum = FromUnits(units);
  return end;
}

}  // namespace

double SumBand(const State& state, SegmentCache& cache, int k) {
  const BandLimits lim = Limits(state, k);
  const BandInputs in = Inputs(state, cache, k);
  BandBlocks& band = cache.Bands[k];
  const bool kept = band.Run == cache.Run;
  FindChanged(cache, lim, in.Vertical, kept, band);
  double sum = 0;
  int b = 0;
  while (b < cache.Blocks) {
    if (band.Changed[b] != 0) {
      // Summed part by part, or passed over when no first point lies in the band.
      if (band.InsideNow[b] != 0) sum = SumBlock(sum, cache, in, lim, band, b);
      band.Inside[b] = band.InsideNow[b];
      ++b;
      continue;
    }
    // Unchanged: outside the band now as then, or inside with the same terms.
    if (band.Inside[b] == 0) {
      ++b;
      continue;
    }
    if (const int end = AddStretch(sum, band, b, cache.Blocks); end > b) {
      b = end;
      continue;
    }
    if (!AddSameTerms(sum, band.Blocks[b])) sum = SumBlock(sum, cache, in, lim, band, b);
    ++b;
  }
  band.Last = lim;
  band.Run = cache.Run;
  return sum;
}

}  // namespace rectfit
