#include "engine/bandsum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/kernels.h"
#include "engine/ordersum.h"

namespace rectfit {

// Each band sum adds, for every segment whose first point lies in the band, the term that the
// last of three tests decides, in segment order. The sums go block by block. A block without a
// first point in the band adds only zeros and is passed over (a sum that starts at +0 is never
// -0, so adding 0 leaves it as it is). A block whose terms the change of the limits since the
// last evaluation cannot touch adds what it added then: when the running sum enters it with
// the same bits, the same result; when the sum lies in the binade of its run in units
// (ordersum.h), the same number of units, and a stretch of such blocks in one binade adds its
// units at once. The other blocks go part by part in the same way, the parts whose terms may
// have changed being summed afresh; a block whose segments all take one test goes in one
// kernel pass. Units computed for a part or block whose terms do not depend on the band's own
// edges are shared with the bands that see it the same way, and the terms of parts that had
// to go one by one (the sum leaving its binade in them, or a term halfway between two units)
// are kept for the next evaluations.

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

/// Stands for "no running sum kept": a signalling NaN, which no addition gives.
constexpr std::uint64_t NoSum = 0x7FF0DEAD00000000;

/// Adds what a block or part whose terms are the same as at its last sum added then, when the
/// running sum enters it with the same bits or in the binade of its run.
bool AddAsBefore(double& sum, BlockRun& block) {
  const std::uint64_t entry = Bits(sum);
  if (entry == block.Entry) {
    sum = std::bit_cast<double>(block.Exit);
    return true;
  }
  if (!AddBinadeRun(sum, block.Units)) return false;
  block.Entry = entry;
  block.Exit = Bits(sum);
  return true;
}

/// How the segments of part i (of the extents) take their terms: all in the band with one
/// test, when its extent shows it, which lets the kernel skip the tests.
PartShape ShapeOf(const BandExtents& e, int i, const BandLimits& lim, bool vertical) {
  if (!(e.Finite[i] != 0 && e.PMin[i] >= lim.Lo && e.PMax[i] <= lim.Hi)) return PartShape::Mixed;
  const bool allLow = e.QMax[i] <= lim.QLo;   // below (vertical) or left holds for every point
  const bool allHigh = e.QMin[i] >= lim.QHi;  // above (vertical) or right holds for every point
  const bool noneLow = e.QMin[i] > lim.QLo;
  const bool noneHigh = e.QMax[i] < lim.QHi;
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

/// The parts of one block that are summed afresh: their terms, computed together, and their
/// units in the binade that the running sum had then. Units that another band shared for the
/// same terms in that binade are taken instead, and the terms computed only if needed after all.
class FreshParts {
 public:
  FreshParts(SegmentCache& cache, const BandInputs& in, const BandLimits& lim)
      : cache_(cache), in_(in), lim_(lim), shared_(cache.Shared[in.Vertical ? 1 : 0]) {}

  /// Takes in part `part` (segments [first, first + count)); returns its number here.
  int Add(int part, int first, int count, PartShape shape) {
    const int n = count_++;
    jobs_[n] = PartJob{first, count, shape, n};
    parts_[n] = part;
    return n;
  }

  /// Terms and units of the parts from `from` on, at the binade of `sum`.
  void Compute(int from, double sum) {
    const int binade = InUnits(sum).Binade;
    const bool usable = UnitsUsable(binade);
    PartJob jobs[PartsPerBlock];
    int count = 0;
    for (int n = from; n < count_; ++n) {
      binade_[n] = usable ? binade : 0;
      hasTerms_[n] = false;
      if (usable && TakeShared(n, binade)) continue;
      jobs[count++] = jobs_[n];
      hasTerms_[n] = true;
    }
    if (count == 0) return;
    BandPartTermUnits(in_, lim_, jobs, count, usable ? UnitScale(binade) : 0.0, cache_.Terms.data(),
                      units_);
    for (int i = 0; i < count; ++i)
      Share(jobs[i].Slot);
  }

  const PartUnits& UnitsOf(int n) const { return units_[n]; }
  int BinadeOf(int n) const { return binade_[n]; }

  /// Adds part n to sum: as whole units when the sum lies in their binade (rounding them again
  /// if it moved to another) and one by one otherwise.
  double AddTo(double sum, int n, BlockRun& part, bool& oneByOne) {
    SumInUnits units = InUnits(sum);
    PartUnits& u = units_[n];
    const double* terms = cache_.Terms.data() + n * PartTerms;
    if (u.Rounded && binade_[n] != units.Binade) u.Rounded = false;
    if (!u.Rounded && UnitsUsable(units.Binade) && binade_[n] != units.Binade) {
      if (!TakeShared(n, units.Binade)) {
        NeedTerms(n);
        u.Rounded = RoundToUnits(terms, jobs_[n].Count, UnitScale(units.Binade), u.Low, u.High);
      }
      binade_[n] = units.Binade;
    }
    part.Entry = Bits(sum);
    // The run in units stands for these terms in this binade, whether or not it fits this time.
    part.Units = u.Rounded ? BinadeRun{units.Binade, u.Low, u.High} : BinadeRun{};
    oneByOne = !(u.Rounded && AddUnits(units, u.Low, u.High));
    if (!oneByOne) {
      sum = FromUnits(units);
    } else {
      NeedTerms(n);
      for (int i = 0; i < jobs_[n].Count; ++i)
        sum += terms[i];
    }
    part.Exit = Bits(sum);
    return sum;
  }

  /// The terms of part n (computed if they were not).
  const double* TermsOf(int n) {
    NeedTerms(n);
    return cache_.Terms.data() + n * PartTerms;
  }
  int CountOf(int n) const { return jobs_[n].Count; }

  /// Records part n as added in units within its block (with no running sum of its own).
  void Record(int n, BlockRun& part) const {
    part.Units = BinadeRun{binade_[n], units_[n].Low, units_[n].High};
    part.Entry = part.Exit = NoSum;
    part.HasTerms = false;
  }

 private:
  bool TakeShared(int n, int binade) {
    const PartJob& job = jobs_[n];
    if (job.Shape == PartShape::Mixed) return false;
    const SharedUnits& s = shared_[parts_[n]];
    if (s.Run != cache_.Run || s.Shape != job.Shape || s.Factor != FactorOf(in_, job.Shape) ||
        s.Binade != binade)
      return false;
    units_[n] = PartUnits{true, s.Low, s.High};
    return true;
  }

  void Share(int n) {
    const PartJob& job = jobs_[n];
    if (job.Shape == PartShape::Mixed || !units_[n].Rounded || binade_[n] == 0) return;
    shared_[parts_[n]] = SharedUnits{cache_.Run, job.Shape,     FactorOf(in_, job.Shape),
                                     binade_[n], units_[n].Low, units_[n].High};
  }

  /// Computes part n's terms if they were not (its units came from another band).
  void NeedTerms(int n) {
    if (hasTerms_[n]) return;
    PartUnits ignored[PartsPerBlock];
    BandPartTermUnits(in_, lim_, &jobs_[n], 1, 0.0, cache_.Terms.data(), ignored);
    hasTerms_[n] = true;
  }

  SegmentCache& cache_;
  const BandInputs& in_;
  const BandLimits& lim_;
  std::vector<SharedUnits>& shared_;
  // Filled as the parts are taken in; left uninitialised so that a block costs no clearing.
  PartJob jobs_[PartsPerBlock];
  PartUnits units_[PartsPerBlock];
  int binade_[PartsPerBlock];
  bool hasTerms_[PartsPerBlock];
  int parts_[PartsPerBlock];
  int count_ = 0;
};

/// Keeps the terms of a part that had to be added one by one (while there is room), so that
/// adding it again needs no new terms; a part added in units keeps none.
void KeepTerms(BandBlocks& band, int part, BlockRun& run, const double* terms, int count,
               bool oneByOne, int roundedIn) {
  run.HasTerms = false;
  run.Rounded = roundedIn;
  if (!oneByOne) return;
  const int slots = static_cast<int>(band.SlotPart.size());
  if (run.Slot < 0 || run.Slot >= slots || band.SlotPart[run.Slot] != part) {
    if (slots == KeptTermParts) return;
    run.Slot = slots;
    band.SlotPart.push_back(part);
    band.TermSlots.resize(static_cast<std::size_t>(slots + 1) * PartTerms);
  }
  std::copy(terms, terms + count, band.TermSlots.data() + run.Slot * PartTerms);
  run.HasTerms = true;
}

/// Adds a part whose terms are kept and cannot have changed: in units where the sum's binade
/// allows, otherwise one by one.
double AddKeptTerms(double sum, const BandBlocks& band, BlockRun& part, int count) {
  const double* terms = band.TermSlots.data() + part.Slot * PartTerms;
  part.Entry = Bits(sum);
  SumInUnits units = InUnits(sum);
  std::int64_t low = 0, high = 0;
  // Rounded in this binade before, they did not fit then and do not now (AddAsBefore tried).
  const bool again = units.Binade != part.Rounded && UnitsUsable(units.Binade);
  const bool rounded = again && RoundToUnits(terms, count, UnitScale(units.Binade), low, high);
  if (again) {
    part.Rounded = units.Binade;
    part.Units = rounded ? BinadeRun{units.Binade, low, high} : BinadeRun{};
  }
  if (rounded && AddUnits(units, low, high)) {
    sum = FromUnits(units);
  } else {
    for (int i = 0; i < count; ++i)
      sum += terms[i];
  }
  part.Exit = Bits(sum);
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

/// What one block's sum works with.
struct BlockContext {
  SegmentCache& Cache;
  const BandInputs& In;
  const BandLimits& Lim;
  const LimitChange& Change;
  bool Kept;
  BandBlocks& Band;
};

/// Block b, changed, when all of its segments lie in the band and take one test: its units in
/// one go (or those another band shared) and the block as one run, keeping no sums of its
/// parts; when that does not fit, all its parts afresh, one after the other.
double SumUniformBlock(double sum, const BlockContext& c, int b, PartShape shape) {
  SegmentCache& cache = c.Cache;
  BandBlocks& band = c.Band;
  BlockRun& block = band.Blocks[b];
  const int firstPart = b * PartsPerBlock;
  const int parts = std::min(cache.Parts, firstPart + PartsPerBlock) - firstPart;
  BlockRun* partRuns = band.Parts.data() + firstPart;
  block.Entry = Bits(sum);
  SumInUnits entry = InUnits(sum);
  // Added as one run, the block keeps no sums of its parts.
  const auto asOneRun = [&](const BinadeRun& run) {
    std::fill(band.PartInside.data() + firstPart, band.PartInside.data() + firstPart + parts, 0);
    band.PartsKept[b] = 0;
    sum = FromUnits(entry);
    block.Exit = Bits(sum);
    block.Units = run;
    return sum;
  };
  SharedUnits& shared = cache.SharedBlocks[c.In.Vertical ? 1 : 0][b];
  const std::uint64_t factor = FactorOf(c.In, shape);
  if (UnitsUsable(entry.Binade) && shared.Run == cache.Run && shared.Shape == shape &&
      shared.Factor == factor && shared.Binade == entry.Binade &&
      AddUnits(entry, shared.Low, shared.High))
    return asOneRun(BinadeRun{shared.Binade, shared.Low, shared.High});

  if (UnitsUsable(entry.Binade)) {
    // The block's units in one go, without the tests.
    const int first = b * SegmentBlock;
    std::int64_t low = 0, high = 0;
    if (BlockUnits(c.In, shape, first, std::min(SegmentBlock, cache.Segments - first),
                   UnitScale(entry.Binade), low, high)) {
      shared = SharedUnits{cache.Run, shape, factor, entry.Binade, low, high};
      if (AddUnits(entry, low, high)) return asOneRun(BinadeRun{entry.Binade, low, high});
    }
  }

  // Part by part, each in the binade the running sum has then; a part that does not go in
  // units (a term halfway between two units, or the sum leaving the binade) goes one by one.
  std::fill(band.PartInside.data() + firstPart, band.PartInside.data() + firstPart + parts, 1);
  band.PartsKept[b] = 1;
  UnitsGathered units;
  double* terms = cache.Terms.data();
  for (int j = 0; j < parts; ++j) {
    const int first = (firstPart + j) * SegmentPart;
    const int count = std::min(SegmentPart, cache.Segments - first);
    BlockRun& part = partRuns[j];
    part.Entry = Bits(sum);
    SumInUnits at = InUnits(sum);
    std::int64_t low = 0, high = 0;
    const bool rounded = UnitsUsable(at.Binade) &&
                         BlockUnits(c.In, shape, first, count, UnitScale(at.Binade), low, high);
    part.Units = rounded ? BinadeRun{at.Binade, low, high} : BinadeRun{};
    const bool oneByOne = !(rounded && AddUnits(at, low, high));
    if (oneByOne) {
      const PartJob job{first, count, shape, 0};
      PartUnits ignored[1];
      BandPartTermUnits(c.In, c.Lim, &job, 1, 0.0, terms, ignored);
      for (int i = 0; i < count; ++i)
        sum += terms[i];
    } else {
      sum = FromUnits(at);
    }
    part.Exit = Bits(sum);
    KeepTerms(band, firstPart + j, part, terms, count, oneByOne,
              UnitsUsable(at.Binade) ? at.Binade : 0);
    units.Add(part.Units);
  }
  block.Exit = Bits(sum);
  block.Units = units.Result();
  return sum;
}

/// One band's sum over block b part by part, keeping what each part and the block added.
/// When the parts that can be taken as before all have runs in the sum's binade, the others are
/// computed in it too and the block may go as one run; otherwise the parts go one after the
/// other, those to compute together when the first of them is reached.
double SumBlock(double sum, const BlockContext& c, int b, bool blockChanged) {
  SegmentCache& cache = c.Cache;
  BandBlocks& band = c.Band;
  // A block whose parts keep no sums is taken as changed: none of its parts is taken as before.
  blockChanged = blockChanged || band.PartsKept[b] == 0;
  if (blockChanged) {
    const PartShape shape =
        ShapeOf(cache.BlockExtents.SeenFrom(c.In.Vertical, 0), b, c.Lim, c.In.Vertical);
    if (shape != PartShape::Mixed) return SumUniformBlock(sum, c, b, shape);
  }
  band.PartsKept[b] = 1;
  BlockRun& block = band.Blocks[b];
  const int firstPart = b * PartsPerBlock;
  const int parts = std::min(cache.Parts, firstPart + PartsPerBlock) - firstPart;
  const BandExtents extents = cache.PartExtents.SeenFrom(c.In.Vertical, firstPart);
  unsigned char inside[PartsPerBlock], changed[PartsPerBlock];
  if (blockChanged) {
    // All of the block's part entries, padding included, so the marks go in whole steps.
    MarkChangedBlocks(extents, PartsPerBlock, c.Lim, c.Change, band.PartInside.data() + firstPart,
                      c.Kept, inside, changed);
  } else {
    // The change cannot touch the block, so it touches none of its parts.
    std::copy(band.PartInside.data() + firstPart, band.PartInside.data() + firstPart + parts,
              inside);
    std::fill(changed, changed + parts, 0);
  }
  BlockRun* partRuns = band.Parts.data() + firstPart;
  std::copy(inside, inside + parts, band.PartInside.data() + firstPart);

  block.Entry = Bits(sum);
  FreshParts fresh(cache, c.In, c.Lim);
  int freshOf[PartsPerBlock];
  std::fill(freshOf, freshOf + PartsPerBlock, -1);
  const auto takeIn = [&](int j) {
    const int first = (firstPart + j) * SegmentPart;
    freshOf[j] = fresh.Add(firstPart + j, first, std::min(SegmentPart, cache.Segments - first),
                           ShapeOf(extents, j, c.Lim, c.In.Vertical));
    return freshOf[j];
  };

  SumInUnits entry = InUnits(sum);
  bool whole = UnitsUsable(entry.Binade);
  for (int j = 0; j < parts && whole; ++j)
    whole = !inside[j] || changed[j] || partRuns[j].Units.Binade == entry.Binade;
  bool batched = false;
  if (whole) {
    int from = -1;
    for (int j = 0; j < parts; ++j) {
      if (!inside[j] || !changed[j]) continue;
      const int n = takeIn(j);
      if (from < 0) from = n;
    }
    if (from >= 0) fresh.Compute(from, sum);
    batched = true;
    std::int64_t low = 0, high = 0;
    for (int j = 0; j < parts && whole; ++j) {
      if (!inside[j]) continue;
      if (!changed[j]) {
        low += partRuns[j].Units.Low;
        high += partRuns[j].Units.High;
      } else {
        const PartUnits& u = fresh.UnitsOf(freshOf[j]);
        whole = u.Rounded && fresh.BinadeOf(freshOf[j]) == entry.Binade;
        low += u.Low;
        high += u.High;
      }
    }
    if (whole && AddUnits(entry, low, high)) {
      for (int j = 0; j < parts; ++j) {
        if (inside[j] && changed[j]) fresh.Record(freshOf[j], partRuns[j]);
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
    BlockRun& part = partRuns[j];
    if (!changed[j] && AddAsBefore(sum, part)) {
      units.Add(part.Units);
      continue;
    }
    if (!changed[j] && part.HasTerms) {
      const int first = (firstPart + j) * SegmentPart;
      sum = AddKeptTerms(sum, band, part, std::min(SegmentPart, cache.Segments - first));
      units.Add(part.Units);
      continue;
    }
    if (freshOf[j] < 0) {
      // The first part to compute brings in every later changed one; a part that could have
      // been taken as before but could not is computed on its own.
      int from = takeIn(j);
      for (int m = j + 1; m < parts && !batched; ++m) {
        if (inside[m] && changed[m]) takeIn(m);
      }
      fresh.Compute(from, sum);
      batched = true;
    }
    bool oneByOne = false;
    sum = fresh.AddTo(sum, freshOf[j], part, oneByOne);
    KeepTerms(band, firstPart + j, part, oneByOne ? fresh.TermsOf(freshOf[j]) : nullptr,
              fresh.CountOf(freshOf[j]), oneByOne, fresh.BinadeOf(freshOf[j]));
    units.Add(part.Units);
  }
  block.Exit = Bits(sum);
  block.Units = units.Result();
  return sum;
}

/// Block b of a strip (bands 5 to 8): its few terms, those of the parts with first points in
/// the band, added one by one. A strip's sum is small beside its terms, so units would rarely
/// do; the block keeps only its running sum on entering and leaving, and its parts keep nothing.
double SumStripBlock(double sum, const BlockContext& c, int b) {
  SegmentCache& cache = c.Cache;
  BandBlocks& band = c.Band;
  BlockRun& block = band.Blocks[b];
  const int firstPart = b * PartsPerBlock;
  const int parts = std::min(cache.Parts, firstPart + PartsPerBlock) - firstPart;
  const BandExtents extents = cache.PartExtents.SeenFrom(c.In.Vertical, firstPart);
  PartJob jobs[PartsPerBlock];
  int count = 0;
  for (int j = 0; j < parts; ++j) {
    const bool outside =
        extents.Finite[j] != 0 && (extents.PMax[j] < c.Lim.Lo || extents.PMin[j] > c.Lim.Hi);
    if (outside) continue;
    const int first = (firstPart + j) * SegmentPart;
    jobs[count] = PartJob{first, std::min(SegmentPart, cache.Segments - first),
                          ShapeOf(extents, j, c.Lim, c.In.Vertical), count};
    ++count;
  }
  std::fill(band.PartInside.data() + firstPart, band.PartInside.data() + firstPart + parts, 0);
  band.PartsKept[b] = 0;
  block.Entry = Bits(sum);
  if (count > 0) {
    PartUnits ignored[PartsPerBlock];
    BandPartTermUnits(c.In, c.Lim, jobs, count, 0.0, cache.Terms.data(), ignored);
    const double* terms = cache.Terms.data();
    for (int n = 0; n < count; ++n) {
      for (int i = 0; i < jobs[n].Count; ++i) {
        const double t = terms[n * PartTerms + i];
        if (t != 0) sum += t;
      }
    }
  }
  block.Exit = Bits(sum);
  block.Units = BinadeRun{};
  return sum;
}

/// From block b on, the unchanged blocks that add as one run in units with the sum: those
/// outside the band and those with runs in the sum's binade. Adds them and returns the block
/// after them, or b (sum unchanged) when they do not fit in the binade; `run` gets their run.
int AddStretch(double& sum, const BandBlocks& band, int b, int blocks, BinadeRun& run) {
  SumInUnits units = InUnits(sum);
  // Blocks without a run have binade 0, which is also a zero or subnormal sum's: such a sum
  // would pass over them without their terms.
  if (!UnitsUsable(units.Binade)) return b;
  std::int64_t low = 0, high = 0;
  int end = b;
  for (; end < blocks && band.Changed[end] == 0; ++end) {
    const bool inside = band.Inside[end] != 0;
    const BinadeRun& block = band.Blocks[end].Units;
    if (inside && block.Binade != units.Binade) break;
    low += inside ? block.Low : 0;
    high += inside ? block.High : 0;
  }
  if (end == b || !AddUnits(units, low, high)) return b;
  sum = FromUnits(units);
  run = BinadeRun{InUnits(sum).Binade, low, high};
  return end;
}

/// Whether no block of b .. end - 1 is changed (eight at a time).
bool NoneChanged(const BandBlocks& band, int b, int end) {
  for (; b + 8 <= end; b += 8) {
    std::uint64_t changed;
    std::memcpy(&changed, band.Changed.data() + b, 8);
    if (changed != 0) return false;
  }
  for (; b < end; ++b) {
    if (band.Changed[b] != 0) return false;
  }
  return true;
}

/// The first block from b on that is changed or inside the band (eight at a time where none is).
int NextInteresting(const BandBlocks& band, int b, int blocks) {
  for (; b + 8 <= blocks; b += 8) {
    std::uint64_t changed, inside;
    std::memcpy(&changed, band.Changed.data() + b, 8);
    std::memcpy(&inside, band.Inside.data() + b, 8);
    if ((changed | inside) != 0) break;
  }
  while (b < blocks && band.Changed[b] == 0 && band.Inside[b] == 0)
    ++b;
  return b;
}

}  // namespace

double SumBand(const State& state, SegmentCache& cache, int k) {
  const BandLimits lim = Limits(state, k);
  const BandInputs in = Inputs(state, cache, k);
  BandBlocks& band = cache.Bands[k];
  const bool kept = band.Run == cache.Run;
  const unsigned evaluation = ++band.Evaluation;
  const LimitChange change = ChangeBetween(band.Last, lim);
  MarkChangedBlocks(cache.BlockExtents.SeenFrom(in.Vertical, 0),
                    static_cast<int>(band.Changed.size()), lim, change, band.Inside.data(), kept,
                    band.InsideNow.data(), band.Changed.data());
  const BlockContext context{cache, in, lim, change, kept, band};
  const bool strip = k >= 5;
  double sum = 0;
  int b = 0;
  while (b < cache.Blocks) {
    if (band.Changed[b] != 0) {
      // Summed part by part, or passed over, with its parts, once no first point lies in the band.
      if (band.InsideNow[b] != 0) {
        sum = strip ? SumStripBlock(sum, context, b) : SumBlock(sum, context, b, true);
      } else {
        const int firstPart = b * PartsPerBlock;
        const int endPart = std::min(cache.Parts, firstPart + PartsPerBlock);
        std::fill(band.PartInside.begin() + firstPart, band.PartInside.begin() + endPart, 0);
      }
      band.Inside[b] = band.InsideNow[b];
      ++b;
      continue;
    }
    // Unchanged: outside the band now as then, or inside with the same terms.
    if (band.Inside[b] == 0) {
      b = NextInteresting(band, b + 1, cache.Blocks);
      continue;
    }
    // The stretch that the last evaluation added from here, if none of it changed.
    Stretch& stretch = band.Stretches[b];
    if (kept && stretch.Evaluation == evaluation - 1 && NoneChanged(band, b, stretch.End) &&
        AddBinadeRun(sum, stretch.Units)) {
      stretch.Evaluation = evaluation;
      b = stretch.End;
      continue;
    }
    BinadeRun run;
    if (const int end = AddStretch(sum, band, b, cache.Blocks, run); end > b) {
      stretch = Stretch{evaluation, end, run};
      b = end;
      continue;
    }
    if (!AddAsBefore(sum, band.Blocks[b])) {
      sum = strip ? SumStripBlock(sum, context, b) : SumBlock(sum, context, b, false);
    }
    ++b;
  }
  band.Last = lim;
  band.Run = cache.Run;
  return sum;
}

}  // namespace rectfit
