#include "engine/bandsum.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/kernels.h"
#include "engine/ordersum.h"

namespace rectfit {

// Each band sum adds, for every segment whose first point lies in the band, the term that the last
// of three tests decides, in segment order. The sums go block by block. A block without a first
// point in the band adds only zeros and is passed over (a sum that starts at +0 is never -0, so
// adding 0 leaves it as it is). A block whose terms the change of the limits since the last
// evaluation cannot touch adds what it added then: when the running sum enters it with the same
// bits, the same result; when the sum lies in the binade of its units (ordersum.h), the same number
// of units, and a stretch of such blocks in one binade adds its units at once. The other blocks go
// as one sum in units when their parts allow, else part by part in the same way, the parts whose
// terms may have changed being summed afresh; a block whose segments all take one test goes in one
// kernel pass. Units computed for a part or block whose terms do not depend on the band's own edges
// are shared with the bands that see it the same way, and the terms of parts that had to go one by
// one (the sum leaving its binade in them, or a term halfway between two units) are kept for the
// next evaluations; such a block records the steps its parts add in (units of one binade, kept
// terms), which it takes when its terms are unchanged but the sum enters it otherwise. The strips
// (bands 5 to 8) meet a few blocks each: they search for them instead of marking every block.
// All of this reuse rests on the rule stated at BandBlocks (segments.h): every reused term depends
// only on the run's contour and the band's limits. Debug builds check it for every block and part
// taken as unchanged (CheckTermsAsBefore).

namespace {

std::uint64_t Bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

/// Stands for "no running sum kept": a signalling NaN, which no addition gives.
constexpr std::uint64_t NoSum = 0x7FF0DEAD00000000;

/// Adds what a block or part whose terms are the same as at its last sum added then, when the
/// running sum enters it with the same bits or in the binade of its units.
bool AddAsBefore(double& sum, KeptSum& block) {
  const std::uint64_t entry = Bits(sum);
  if (entry == block.Entry) {
    sum = std::bit_cast<double>(block.Exit);
    return true;
  }
  if (!AddBinadeUnits(sum, block.Units)) return false;
  block.Entry = entry;
  block.Exit = Bits(sum);
  return true;
}

/// How the segments of part i (of the extents) take their terms: all in the band with one
/// test, when its extent shows it, which lets the kernel skip the tests.
inline PartShape ShapeOf(const BandExtents& e, int i, const BandLimits& lim, bool vertical) {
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

  /// Part n's units, when they were rounded in `binade`.
  bool RoundedIn(int n, int binade) const { return units_[n].Rounded && binade_[n] == binade; }
  const PartUnits& UnitsOf(int n) const { return units_[n]; }
  int BinadeOf(int n) const { return binade_[n]; }

  /// Adds part n to sum: as whole units when the sum lies in their binade (rounding them again
  /// if it moved to another) and one by one otherwise.
  double AddTo(double sum, int n, KeptSum& part, bool& oneByOne) {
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
    // The units stand for these terms in this binade, whether or not they fit this time.
    part.Units = u.Rounded ? BinadeUnits{units.Binade, u.Low, u.High} : BinadeUnits{};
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
  void Record(int n, KeptSum& part) const {
    part.Units = BinadeUnits{binade_[n], units_[n].Low, units_[n].High};
    part.Entry = part.Exit = NoSum;
    part.HasTerms = false;
  }

 private:
  bool TakeShared(int n, int binade) {
    const PartJob& job = jobs_[n];
    if (job.Shape == PartShape::Mixed) return false;
    const SharedUnits& s = shared_[parts_[n]];
    if (s.RunNumber != cache_.RunNumber || s.Shape != job.Shape ||
        s.Factor != FactorOf(in_, job.Shape) || s.Binade != binade)
      return false;
    units_[n] = PartUnits{true, s.Low, s.High};
    return true;
  }

  void Share(int n) {
    const PartJob& job = jobs_[n];
    if (job.Shape == PartShape::Mixed || !units_[n].Rounded || binade_[n] == 0) return;
    shared_[parts_[n]] = SharedUnits{cache_.RunNumber, job.Shape,     FactorOf(in_, job.Shape),
                                     binade_[n],       units_[n].Low, units_[n].High};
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
  // Left uninitialised, so that a block costs no clearing; each entry is written before it is
  // read. Entries [0, count_) of jobs_ and parts_ are written by Add; binade_, hasTerms_ and
  // units_[n].Rounded by the Compute that takes part n (before any other use of part n); Low and
  // High of units_[n] only when Rounded is set, and read only then.
  PartJob jobs_[PartsPerBlock];
  PartUnits units_[PartsPerBlock];
  int binade_[PartsPerBlock];
  bool hasTerms_[PartsPerBlock];
  int parts_[PartsPerBlock];
  int count_ = 0;
};

/// Keeps the terms of a part that had to be added one by one (while there is room), so that
/// adding it again needs no new terms; a part added in units keeps none.
void KeepTerms(BandBlocks& band, int part, KeptSum& kept, const double* terms, int count,
               bool oneByOne, int roundedIn) {
  kept.HasTerms = false;
  kept.RoundedIn = roundedIn;
  if (!oneByOne) return;
  const int slots = static_cast<int>(band.SlotPart.size());
  if (kept.Slot < 0 || kept.Slot >= slots || band.SlotPart[kept.Slot] != part) {
    if (slots == KeptTermParts) return;
    kept.Slot = slots;
    band.SlotPart.push_back(part);
    band.TermSlots.resize(static_cast<std::size_t>(slots + 1) * PartTerms);
  }
  std::copy(terms, terms + count, band.TermSlots.data() + kept.Slot * PartTerms);
  kept.HasTerms = true;
}

/// Adds a part whose terms are kept and cannot have changed: in units where the sum's binade
/// allows, otherwise one by one.
double AddKeptTerms(double sum, const BandBlocks& band, KeptSum& part, int count) {
  const double* terms = band.TermSlots.data() + part.Slot * PartTerms;
  part.Entry = Bits(sum);
  SumInUnits units = InUnits(sum);
  std::int64_t low = 0, high = 0;
  // Rounded in this binade before, they did not fit then and do not now (AddAsBefore tried).
  const bool again = units.Binade != part.RoundedIn && UnitsUsable(units.Binade);
  const bool rounded = again && RoundToUnits(terms, count, UnitScale(units.Binade), low, high);
  if (again) {
    part.RoundedIn = units.Binade;
    part.Units = rounded ? BinadeUnits{units.Binade, low, high} : BinadeUnits{};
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

/// A block's units, gathered from its parts: there are some when every part that adds anything
/// has units, all in the same binade.
struct UnitsGathered {
  bool Whole = true;
  BinadeUnits Sum;

  void Add(const BinadeUnits& part) {
    Whole = Whole && part.Binade != 0 && (Sum.Binade == 0 || part.Binade == Sum.Binade);
    Sum.Binade = part.Binade;
    Sum.Low += part.Low;
    Sum.High += part.High;
  }
  BinadeUnits Result() const { return Whole ? Sum : BinadeUnits{}; }
};

/// What one block's sum works with.
struct BlockContext {
  SegmentCache& Cache;
  const BandInputs& In;
  const BandLimits& Lim;
  const LimitChange& Change;
  bool Kept;
  BandBlocks& Band;
  rectfit::Band K;  // the band (Band alone names the blocks here)
};

#ifndef NDEBUG
/// The reuse rule checked (debug builds): segments [first, first + count), which the change of
/// the limits since the last evaluation cannot touch, have the same terms, bit for bit, under
/// the band's last limits as under these; so what they added then can be added again.
void CheckTermsAsBefore(const BlockContext& c, int first, int count) {
  if (!c.Kept) return;
  BandInputs before = c.In;
  SetFactors(before, c.K, c.Band.Last);
  double then[PartTerms], now[PartTerms];
  PartUnits ignored[1];
  for (int start = first; start < first + count; start += PartTerms) {
    const PartJob job{start, std::min(PartTerms, first + count - start), PartShape::Mixed, 0};
    BandPartTermUnits(before, c.Band.Last, &job, 1, 0.0, then, ignored);
    BandPartTermUnits(c.In, c.Lim, &job, 1, 0.0, now, ignored);
    assert(std::memcmp(then, now, sizeof(double) * static_cast<std::size_t>(job.Count)) == 0 &&
           "a kept sum's terms changed with limits that cannot touch them");
  }
}
#endif

/// The parts of block b: the first one and how many there are.
struct PartRange {
  int First;
  int Count;
};

PartRange PartsOf(const SegmentCache& cache, int b) {
  const int first = b * PartsPerBlock;
  return PartRange{first, std::min(cache.Parts, first + PartsPerBlock) - first};
}

int PartSegments(const SegmentCache& cache, int part) {
  return std::min(PartTerms, cache.Segments - part * PartTerms);
}

/// Records how block b's parts (as they were last summed) add, for the evaluations that find
/// its terms unchanged but cannot add it as before: a part that went in units in the binade of
/// the sum entering it adds those units (consecutive ones in one binade together), a part with
/// kept terms adds them one by one. A part with neither leaves the block without steps.
void RecordSteps(BandBlocks& band, int b, PartRange parts, const SegmentCache& cache) {
  BlockStep* steps = band.Steps.data() + static_cast<std::ptrdiff_t>(b) * PartsPerBlock;
  int count = 0;
  band.StepCount[b] = 0;
  for (int p = parts.First; p < parts.First + parts.Count; ++p) {
    if (band.PartInside[p] == 0) continue;  // adds only zeros
    const KeptSum& part = band.Parts[p];
    SumInUnits at = InUnits(std::bit_cast<double>(part.Entry));
    const BinadeUnits& u = part.Units;
    if (u.Binade != 0 && u.Binade == at.Binade && AddUnits(at, u.Low, u.High)) {
      if (count > 0 && steps[count - 1].Slot < 0 && steps[count - 1].Units.Binade == u.Binade) {
        steps[count - 1].Units.Low += u.Low;
        steps[count - 1].Units.High += u.High;
      } else {
        steps[count++] = BlockStep{u, -1, 0};
      }
    } else if (part.HasTerms) {
      steps[count++] = BlockStep{BinadeUnits{}, part.Slot, PartSegments(cache, p)};
    } else {
      return;
    }
  }
  band.StepCount[b] = static_cast<unsigned char>(count);
}

/// Adds block b, whose terms are those of its last sum, by its recorded steps: false, sum
/// unchanged, when it has none or units of a step are not in the sum's binade or do not fit.
/// Works the steps out first when they are still to be.
bool AddBySteps(double& sum, BandBlocks& band, int b, const SegmentCache& cache) {
  if (band.StepCount[b] == StepsToRecord) RecordSteps(band, b, PartsOf(cache, b), cache);
  const int count = band.StepCount[b];
  if (count == 0) return false;
  const BlockStep* steps = band.Steps.data() + static_cast<std::ptrdiff_t>(b) * PartsPerBlock;
  double s = sum;
  for (int i = 0; i < count; ++i) {
    const BlockStep& step = steps[i];
    if (step.Slot < 0) {
      if (!AddBinadeUnits(s, step.Units)) return false;
      continue;
    }
    const double* terms =
        band.TermSlots.data() + static_cast<std::ptrdiff_t>(step.Slot) * PartTerms;
    for (int t = 0; t < step.Count; ++t)
      s += terms[t];
  }
  KeptSum& block = band.Blocks[b];
  block.Entry = Bits(sum);
  block.Exit = Bits(s);
  sum = s;
  return true;
}

// ---- A block whose segments all take one test ----

/// Ends block b as added in one sum in units, `units`, the sum leaving it at `exit`: its parts
/// keep no sums then.
double EndAsOneSum(BandBlocks& band, int b, PartRange parts, const SumInUnits& exit,
                   const BinadeUnits& units) {
  std::fill(band.PartInside.data() + parts.First,
            band.PartInside.data() + parts.First + parts.Count, 0);
  band.PartsKept[b] = 0;
  const double sum = FromUnits(exit);
  KeptSum& block = band.Blocks[b];
  block.Exit = Bits(sum);
  block.Units = units;
  return sum;
}

/// Block b, all of whose segments take the test `shape`, added as one sum in units: those that
/// another band shared for it in the sum's binade, else its units in one go, without the tests
/// (shared in turn). False, sum unchanged, when they cannot be had or do not fit; the units of
/// each part then go to `parts`, with the binade they were rounded in (partsBinade, left as it
/// is when none were rounded).
bool AddUniformBlockInUnits(double& sum, const BlockContext& c, int b, PartShape shape,
                            PartUnits* parts, int& partsBinade) {
  SegmentCache& cache = c.Cache;
  SumInUnits entry = InUnits(sum);
  if (!UnitsUsable(entry.Binade)) return false;
  const PartRange range = PartsOf(cache, b);
  SharedUnits& shared = cache.SharedBlocks[c.In.Vertical ? 1 : 0][b];
  const std::uint64_t factor = FactorOf(c.In, shape);
  if (shared.RunNumber == cache.RunNumber && shared.Shape == shape && shared.Factor == factor &&
      shared.Binade == entry.Binade) {
    // The block's units, as the other band rounded them: they fit or they do not.
    if (!AddUnits(entry, shared.Low, shared.High)) return false;
    sum = EndAsOneSum(c.Band, b, range, entry, BinadeUnits{shared.Binade, shared.Low, shared.High});
    return true;
  }
  const int first = b * SegmentBlock;
  std::int64_t low = 0, high = 0;
  const bool rounded =
      BlockUnits(c.In, shape, first, std::min(SegmentBlock, cache.Segments - first),
                 UnitScale(entry.Binade), low, high, parts);
  partsBinade = entry.Binade;
  // Each part's units serve the other band too, should it go part by part.
  std::vector<SharedUnits>& sharedParts = cache.Shared[c.In.Vertical ? 1 : 0];
  for (int j = 0; j < range.Count; ++j) {
    if (parts[j].Rounded) {
      sharedParts[range.First + j] =
          SharedUnits{cache.RunNumber, shape, factor, entry.Binade, parts[j].Low, parts[j].High};
    }
  }
  if (!rounded) return false;
  shared = SharedUnits{cache.RunNumber, shape, factor, entry.Binade, low, high};
  if (!AddUnits(entry, low, high)) return false;
  sum = EndAsOneSum(c.Band, b, range, entry, BinadeUnits{entry.Binade, low, high});
  return true;
}

/// Block b, all of whose segments take the test `shape`, part by part, each in the binade the
/// running sum has then; a part that does not go in units (a term halfway between two units, or
/// the sum leaving the binade) goes one by one. Every part keeps its sum. `rounded` holds the
/// parts' units in the binade roundedIn (0: none).
double SumUniformBlockByParts(double sum, const BlockContext& c, int b, PartShape shape,
                              const PartUnits* rounded, int roundedIn) {
  SegmentCache& cache = c.Cache;
  BandBlocks& band = c.Band;
  const PartRange parts = PartsOf(cache, b);
  std::fill(band.PartInside.data() + parts.First,
            band.PartInside.data() + parts.First + parts.Count, 1);
  band.PartsKept[b] = 1;
  UnitsGathered units;
  double* terms = cache.Terms.data();
  std::vector<SharedUnits>& sharedParts = cache.Shared[c.In.Vertical ? 1 : 0];
  const std::uint64_t factor = FactorOf(c.In, shape);
  for (int j = 0; j < parts.Count; ++j) {
    const int first = (parts.First + j) * PartTerms;
    const int count = PartSegments(cache, parts.First + j);
    KeptSum& part = band.Parts[parts.First + j];
    part.Entry = Bits(sum);
    SumInUnits at = InUnits(sum);
    std::int64_t low = 0, high = 0;
    // The units of the block's attempt serve the parts that the sum enters in its binade.
    bool inUnits = false;
    if (UnitsUsable(at.Binade) && at.Binade == roundedIn) {
      inUnits = rounded[j].Rounded;
      low = rounded[j].Low;
      high = rounded[j].High;
    } else if (UnitsUsable(at.Binade)) {
      SharedUnits& shared = sharedParts[parts.First + j];
      if (shared.RunNumber == cache.RunNumber && shared.Shape == shape && shared.Factor == factor &&
          shared.Binade == at.Binade) {
        inUnits = true;
        low = shared.Low;
        high = shared.High;
      } else {
        inUnits = BlockUnits(c.In, shape, first, count, UnitScale(at.Binade), low, high);
        if (inUnits) shared = SharedUnits{cache.RunNumber, shape, factor, at.Binade, low, high};
      }
    }
    part.Units = inUnits ? BinadeUnits{at.Binade, low, high} : BinadeUnits{};
    const bool oneByOne = !(inUnits && AddUnits(at, low, high));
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
    KeepTerms(band, parts.First + j, part, terms, count, oneByOne,
              UnitsUsable(at.Binade) ? at.Binade : 0);
    units.Add(part.Units);
  }
  KeptSum& block = band.Blocks[b];
  block.Exit = Bits(sum);
  block.Units = units.Result();
  band.StepCount[b] = StepsToRecord;
  return sum;
}

/// Block b, changed, when all of its segments lie in the band and take one test: as one sum in
/// units, keeping no sums of its parts, or, when that does not fit, part by part.
double SumUniformBlock(double sum, const BlockContext& c, int b, PartShape shape) {
  c.Band.Blocks[b].Entry = Bits(sum);
  PartUnits parts[PartsPerBlock];
  int partsBinade = 0;  // none rounded
  if (AddUniformBlockInUnits(sum, c, b, shape, parts, partsBinade)) return sum;
  return SumUniformBlockByParts(sum, c, b, shape, parts, partsBinade);
}

// ---- Any other block ----

/// The parts of a block that is not uniform, as both ways of summing it see them: which have
/// first points in the band now, which may have changed since the last evaluation, and which
/// were taken in to be summed afresh (with their number among the fresh parts). The block as
/// one sum in units takes in every changed part and computes them at the sum's binade; when the
/// block does not fit, the part-by-part sum goes on with them as they are.
class BlockParts {
 public:
  BlockParts(const BlockContext& c, int b, bool blockChanged)
      : c_(c),
        range_(PartsOf(c.Cache, b)),
        extents_(c.Cache.PartExtents.SeenFrom(c.In.Vertical, range_.First)),
        partSums_(c.Band.Parts.data() + range_.First),
        fresh_(c.Cache, c.In, c.Lim) {
    BandBlocks& band = c.Band;
    band.PartsKept[b] = 1;
    unsigned char* wasInside = band.PartInside.data() + range_.First;
    if (blockChanged) {
      // All of the block's part entries, padding included, so the marks go in whole steps.
      MarkChangedBlocks(extents_, PartsPerBlock, c.Lim, c.Change, wasInside, c.Kept, inside_,
                        changed_);
#ifndef NDEBUG
      for (int j = 0; j < range_.Count; ++j) {
        if (changed_[j] == 0 && inside_[j] != 0)
          CheckTermsAsBefore(c, Part(j) * PartTerms, Segments(j));
      }
#endif
    } else {
      // The change cannot touch the block, so it touches none of its parts.
      std::copy(wasInside, wasInside + range_.Count, inside_);
      std::fill(changed_, changed_ + range_.Count, 0);
    }
    std::copy(inside_, inside_ + range_.Count, wasInside);
    std::fill(freshOf_, freshOf_ + PartsPerBlock, -1);
  }

  int Count() const {
    return range_.Count;
  }
  bool Inside(int j) const {
    return inside_[j] != 0;
  }
  bool Changed(int j) const {
    return changed_[j] != 0;
  }
  /// Whether part j is summed afresh: it has a first point in the band and may have changed.
  bool ToSumAfresh(int j) const {
    return inside_[j] != 0 && changed_[j] != 0;
  }
  /// Part j of the block among all parts.
  int Part(int j) const {
    return range_.First + j;
  }
  KeptSum& Kept(int j) const {
    return partSums_[j];
  }
  int Segments(int j) const {
    return PartSegments(c_.Cache, Part(j));
  }

  FreshParts& Fresh() {
    return fresh_;
  }
  /// Part j's number among the fresh parts; -1 while it is not taken in.
  int FreshOf(int j) const {
    return freshOf_[j];
  }

  /// Takes in every part to sum afresh and computes them at the binade of sum.
  void TakeInAllFresh(double sum) {
    for (int j = 0; j < range_.Count; ++j) {
      if (ToSumAfresh(j)) {
        TakeInFrom(j, sum);
        return;
      }
    }
    allFreshTakenIn_ = true;
  }

  /// Takes in part j and, unless that was done already, every later part to sum afresh;
  /// computes those at the binade of sum.
  void TakeInFrom(int j, double sum) {
    const int from = TakeIn(j);
    for (int m = j + 1; m < range_.Count && !allFreshTakenIn_; ++m) {
      if (ToSumAfresh(m)) TakeIn(m);
    }
    fresh_.Compute(from, sum);
    allFreshTakenIn_ = true;
  }

 private:
  int TakeIn(int j) {
    freshOf_[j] = fresh_.Add(Part(j), Part(j) * PartTerms, Segments(j),
                             ShapeOf(extents_, j, c_.Lim, c_.In.Vertical));
    return freshOf_[j];
  }

  const BlockContext& c_;
  PartRange range_;
  BandExtents extents_;
  KeptSum* partSums_;
  FreshParts fresh_;
  // Written for the block's parts by the constructor; freshOf_ for all of them.
  unsigned char inside_[PartsPerBlock], changed_[PartsPerBlock];
  int freshOf_[PartsPerBlock];
  bool allFreshTakenIn_ = false;
};

/// Adds block b as one sum in units, when the parts that can be taken as before all have
/// units in the sum's binade and the others, computed in it, too, and it all fits: the parts
/// summed afresh keep their units then, with no running sums. False, sum unchanged, otherwise.
bool AddBlockInUnits(double& sum, KeptSum& block, BlockParts& parts) {
  SumInUnits entry = InUnits(sum);
  if (!UnitsUsable(entry.Binade)) return false;
  for (int j = 0; j < parts.Count(); ++j) {
    if (parts.Inside(j) && !parts.Changed(j) && parts.Kept(j).Units.Binade != entry.Binade)
      return false;
  }
  parts.TakeInAllFresh(sum);
  const FreshParts& fresh = parts.Fresh();
  std::int64_t low = 0, high = 0;
  for (int j = 0; j < parts.Count(); ++j) {
    if (!parts.Inside(j)) continue;
    if (!parts.Changed(j)) {
      low += parts.Kept(j).Units.Low;
      high += parts.Kept(j).Units.High;
      continue;
    }
    if (!fresh.RoundedIn(parts.FreshOf(j), entry.Binade)) return false;
    low += fresh.UnitsOf(parts.FreshOf(j)).Low;
    high += fresh.UnitsOf(parts.FreshOf(j)).High;
  }
  if (!AddUnits(entry, low, high)) return false;
  for (int j = 0; j < parts.Count(); ++j) {
    if (parts.ToSumAfresh(j)) fresh.Record(parts.FreshOf(j), parts.Kept(j));
  }
  sum = FromUnits(entry);
  block.Exit = Bits(sum);
  block.Units = BinadeUnits{entry.Binade, low, high};
  return true;
}

/// Adds block b part by part, each part as before where it can, from its kept terms where it
/// has them, and afresh otherwise; the parts to compute are computed together when the first
/// of them is reached (unless the sum in units computed them already).
double SumBlockByParts(double sum, const BlockContext& c, int b, BlockParts& parts) {
  BandBlocks& band = c.Band;
  KeptSum& block = band.Blocks[b];
  FreshParts& fresh = parts.Fresh();
  UnitsGathered units;
  for (int j = 0; j < parts.Count(); ++j) {
    if (!parts.Inside(j)) continue;
    KeptSum& part = parts.Kept(j);
    if (!parts.Changed(j) && AddAsBefore(sum, part)) {
      units.Add(part.Units);
      continue;
    }
    if (!parts.Changed(j) && part.HasTerms) {
      sum = AddKeptTerms(sum, band, part, parts.Segments(j));
      units.Add(part.Units);
      continue;
    }
    // A part that could have been taken as before but could not is computed on its own.
    if (parts.FreshOf(j) < 0) parts.TakeInFrom(j, sum);
    const int n = parts.FreshOf(j);
    bool oneByOne = false;
    sum = fresh.AddTo(sum, n, part, oneByOne);
    KeepTerms(band, parts.Part(j), part, oneByOne ? fresh.TermsOf(n) : nullptr, fresh.CountOf(n),
              oneByOne, fresh.BinadeOf(n));
    units.Add(part.Units);
  }
  block.Exit = Bits(sum);
  block.Units = units.Result();
  band.StepCount[b] = StepsToRecord;
  return sum;
}

/// One band's sum over block b, keeping what the block and its parts added: a changed block
/// whose segments all take one test as such; any other as one sum in units where its parts
/// allow, else part by part.
double SumBlock(double sum, const BlockContext& c, int b, bool blockChanged) {
  c.Band.StepCount[b] = 0;  // whatever way it goes now, its old steps are void
  // A block whose parts keep no sums is taken as changed: none of its parts is taken as before.
  blockChanged = blockChanged || c.Band.PartsKept[b] == 0;
  if (blockChanged) {
    const PartShape shape =
        ShapeOf(c.Cache.BlockExtents.SeenFrom(c.In.Vertical, 0), b, c.Lim, c.In.Vertical);
    if (shape != PartShape::Mixed) return SumUniformBlock(sum, c, b, shape);
  }
  BlockParts parts(c, b, blockChanged);
  KeptSum& block = c.Band.Blocks[b];
  block.Entry = Bits(sum);
  if (AddBlockInUnits(sum, block, parts)) return sum;
  return SumBlockByParts(sum, c, b, parts);
}

/// Block b of a strip (bands 5 to 8): its few terms, those of the parts with first points in
/// the band, added one by one. A strip's sum is small beside its terms, so units would rarely
/// do.
double SumStripBlock(double sum, SegmentCache& cache, const BandInputs& in, const BandLimits& lim,
                     int b) {
  const int firstPart = b * PartsPerBlock;
  const int parts = std::min(cache.Parts, firstPart + PartsPerBlock) - firstPart;
  const BandExtents extents = cache.PartExtents.SeenFrom(in.Vertical, firstPart);
  PartJob jobs[PartsPerBlock];
  int count = 0;
  for (int j = 0; j < parts; ++j) {
    const bool outside =
        extents.Finite[j] != 0 && (extents.PMax[j] < lim.Lo || extents.PMin[j] > lim.Hi);
    if (outside) continue;
    const int first = (firstPart + j) * PartTerms;
    jobs[count] = PartJob{first, std::min(PartTerms, cache.Segments - first),
                          ShapeOf(extents, j, lim, in.Vertical), count};
    ++count;
  }
  if (count == 0) return sum;
  PartUnits ignored[PartsPerBlock];
  BandPartTermUnits(in, lim, jobs, count, 0.0, cache.Terms.data(), ignored);
  const double* terms = cache.Terms.data();
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < jobs[n].Count; ++i) {
      const double t = terms[n * PartTerms + i];
      if (t != 0) sum += t;
    }
  }
  return sum;
}

/// A strip's sum (bands 5 to 8): the blocks that may have first points in the band, each adding
/// what it added at the last evaluation when it had first points in the band then, the change
/// of the limits cannot touch it and the sum enters it with the same bits, else its terms; the
/// others add only zeros. A strip is one step wide and meets few blocks, so finding them costs
/// less than marking every block, and its blocks keep only their running sums.
double SumStrip(const BlockContext& c) {
  SegmentCache& cache = c.Cache;
  BandBlocks& band = c.Band;
  const int padded = static_cast<int>(band.Inside.size());
  const BandExtents extents = cache.BlockExtents.SeenFrom(c.In.Vertical, 0);
  int* inBand = band.InBand.data();
  const int count = BlocksInBand(extents, padded, c.Lim, inBand);
  double sum = 0;
  for (int n = 0; n < count; ++n) {
    const int b = inBand[n];
    KeptSum& block = band.Blocks[b];
    const bool asBefore = c.Kept && band.Inside[b] != 0 && !ChangeTouches(c.Change, extents, b);
    if (asBefore && Bits(sum) == block.Entry) {
#ifndef NDEBUG
      const int first = b * SegmentBlock;
      CheckTermsAsBefore(c, first, std::min(SegmentBlock, cache.Segments - first));
#endif
      sum = std::bit_cast<double>(block.Exit);
      continue;
    }
    block.Entry = Bits(sum);
    sum = SumStripBlock(sum, cache, c.In, c.Lim, b);
    block.Exit = Bits(sum);
  }
  std::fill(band.Inside.begin(), band.Inside.end(), 0);
  for (int n = 0; n < count; ++n)
    band.Inside[inBand[n]] = 1;
  return sum;
}

/// From block b on, the unchanged blocks that add as one sum in units with the sum: those
/// outside the band and those with units in the sum's binade, as far as they fit in it. Adds them
/// and returns the block after them, or b (sum unchanged) when not even the first fits; `stretch`
/// gets their units.
int AddStretch(double& sum, const BandBlocks& band, int b, int blocks, BinadeUnits& stretch) {
  SumInUnits at = InUnits(sum);
  // Blocks without units have binade 0, which is also a zero or subnormal sum's: such a sum
  // would pass over them without their terms.
  if (!UnitsUsable(at.Binade)) return b;
  std::int64_t low = 0, high = 0;
  int end = b;
  for (; end < blocks && band.Changed[end] == 0; ++end) {
    if (band.Inside[end] == 0) continue;  // adds only zeros
    const BinadeUnits& block = band.Blocks[end].Units;
    if (block.Binade != at.Binade) break;
    // High only grows and Low only falls, so once a block does not fit no longer stretch does;
    // the counts stay within a binade's width, far inside std::int64_t (ordersum.h).
    if (!UnitsFit(at, low + block.Low, high + block.High)) break;
    low += block.Low;
    high += block.High;
  }
  if (end == b || !AddUnits(at, low, high)) return b;
  sum = FromUnits(at);
  stretch = BinadeUnits{InUnits(sum).Binade, low, high};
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

double SumBand(const EngineState& state, const Evaluation& candidates, SegmentCache& cache,
               Band k) {
  const BandLimits lim = BandLimitsOf(state, candidates, k);
  const BandInputs in = BandInputsOf(state, cache, k, lim);
  BandBlocks& band = cache.Bands[IndexOf(k)];
  const bool kept = band.RunNumber == cache.RunNumber;
  const LimitChange change = ChangeBetween(band.Last, lim);
  if (IsStrip(k)) {
    const double sum = SumStrip(BlockContext{cache, in, lim, change, kept, band, k});
    band.Last = lim;
    band.RunNumber = cache.RunNumber;
    return sum;
  }
  const unsigned evaluation = ++band.Evaluation;
  MarkChangedBlocks(cache.BlockExtents.SeenFrom(in.Vertical, 0),
                    static_cast<int>(band.Changed.size()), lim, change, band.Inside.data(), kept,
                    band.InsideNow.data(), band.Changed.data());
  const BlockContext context{cache, in, lim, change, kept, band, k};
#ifndef NDEBUG
  for (int b = 0; b < cache.Blocks; ++b) {
    if (band.Changed[b] == 0 && band.Inside[b] != 0) {
      const int first = b * SegmentBlock;
      CheckTermsAsBefore(context, first, std::min(SegmentBlock, cache.Segments - first));
    }
  }
#endif
  double sum = 0;
  int b = 0;
  while (b < cache.Blocks) {
    if (band.Changed[b] != 0) {
      // Summed part by part, or passed over, with its parts, once no first point lies in the band.
      if (band.InsideNow[b] != 0) {
        sum = SumBlock(sum, context, b, true);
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
        AddBinadeUnits(sum, stretch.Units)) {
      stretch.Evaluation = evaluation;
      b = stretch.End;
      continue;
    }
    BinadeUnits units;
    if (const int end = AddStretch(sum, band, b, cache.Blocks, units); end > b) {
      stretch = Stretch{evaluation, end, units};
      b = end;
      continue;
    }
    if (!AddAsBefore(sum, band.Blocks[b]) && !AddBySteps(sum, band, b, cache))
      sum = SumBlock(sum, context, b, false);
    ++b;
  }
  band.Last = lim;
  band.RunNumber = cache.RunNumber;
  return sum;
}

}  // namespace rectfit
