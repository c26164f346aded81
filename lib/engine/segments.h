#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/enginestate.h"
#include "engine/kernels.h"
#include "engine/ordersum.h"

namespace rectfit {

// Blocks of SegmentBlock segments and their parts of PartTerms: see ordersum.h.

/// Blocks are marked four at a time, so their per-block arrays run on to a multiple of four.
inline constexpr int BlockPadding = 4;

/// The extents of the first points (the points that decide the bands) of blocks or parts, one
/// array per bound. One with a point that is not finite counts as touched by every change.
/// The arrays run on to a whole number of `Padding` entries with empty extents, outside every
/// band, so that the passes over them need no shorter last step.
struct Extents {
  std::vector<double> XMin, XMax, YMin, YMax;
  std::vector<unsigned char> Finite;

  void Resize(int count, int padding);
  void Set(int i, const PointExtent& e);
  /// The extents from `first` on as one band sees them.
  BandExtents SeenFrom(bool vertical, int first) const {
    return vertical ? BandExtents{XMin.data() + first, XMax.data() + first, YMin.data() + first,
                                  YMax.data() + first, Finite.data() + first}
                    : BandExtents{YMin.data() + first, YMax.data() + first, XMin.data() + first,
                                  XMax.data() + first, Finite.data() + first};
  }
};

/// What one band's sum over a block or part added at the run's last evaluation: the running
/// sum on entering and on leaving it (as bits), and its units when its terms could be rounded
/// in one binade.
struct KeptSum {
  std::uint64_t Entry = 0, Exit = 0;
  BinadeUnits Units;
  // Parts only: a slot of BandBlocks::TermSlots given to the part (valid while SlotPart names
  // the part), and whether it holds the part's terms.
  int Slot = -1;
  bool HasTerms = false;
  int RoundedIn = 0;  // the binade its kept terms were last rounded in (0: none)
};

/// Most parts per band whose terms are kept: those that could not be summed in units, so that
/// adding them again takes no new terms.
inline constexpr int KeptTermParts = 256;

/// Blocks b .. End - 1 that an evaluation (Evaluation, counted per band) added as one sum in
/// units from block b on. When none of them changes, the next evaluation can add them again.
struct Stretch {
  unsigned Evaluation = 0;
  int End = 0;
  BinadeUnits Units;
};

// The reuse rule. Every sum, unit count and term that a band keeps from one evaluation to the
// next stands for terms that depend only on the run's contour (fixed while the cache stands for
// the run: RunNumber) and on the band's limits (BandLimits): the three tests compare a segment's
// first point with the limits, and the edge tests' factors are limits too (SetFactors in
// bandsum.cpp). So the terms of segments whose first points the change of the limits cannot reach
// (ChangeBetween, MarkChangedBlocks, ChangeTouches) are those of the last evaluation, and what
// they added then may be added again (as sums, units, kept terms or a block's steps); the units
// shared between bands are keyed by the test and its factor, which with the contour decide the
// terms of a part that takes one test. A term that read anything else (the state, a score,
// another band's sum) would break the reuse without a trace in most runs; debug builds recompute
// the terms of everything reused under both sets of limits and assert that they agree.

/// One step of adding a block whose parts went one by one or in several binades: the units of
/// consecutive parts in one binade, or (Slot >= 0) the kept terms of one part, one by one.
struct BlockStep {
  BinadeUnits Units;
  int Slot = -1;
  int Count = 0;
};

/// A block's step count while its steps are still to be worked out from its parts: most blocks
/// summed part by part change again before their steps are wanted, so they are worked out when
/// first wanted. Its parts' sums stay as they are until then: only summing the block changes
/// them, and that voids the steps first.
inline constexpr unsigned char StepsToRecord = 0xFF;
static_assert(PartsPerBlock < StepsToRecord, "a block's step count never reaches the mark");

/// One band's sums as the run's last evaluation left them, for the limits it had (Last): every
/// block that had a first point in the band then (Inside) holds its sum, and so does every part
/// of such a block that had one (PartInside).
struct BandBlocks {
  unsigned RunNumber = 0;   // the cache's run of the last evaluation; another: nothing is kept
  unsigned Evaluation = 0;  // counts the band's evaluations, over all runs
  BandLimits Last;
  std::vector<unsigned char> Inside;  // padded as the block extents
  std::vector<KeptSum> Blocks;
  std::vector<unsigned char> PartInside;  // padded as the part extents
  std::vector<KeptSum> Parts;
  /// Per block: whether its parts hold their sums (a block added as one sum in units may keep
  /// none).
  std::vector<unsigned char> PartsKept;
  /// Terms of parts, PartTerms per slot (see KeptSum::Slot); SlotPart[s]: the part slot s
  /// was given to.
  std::vector<double> TermSlots;
  std::vector<int> SlotPart;
  /// Per block, the stretch of the last evaluation that started there.
  std::vector<Stretch> Stretches;
  /// Per block, how its parts add when its sum cannot be added as before: PartsPerBlock steps
  /// per block, StepCount[b] of them in use (0: none; StepsToRecord: not worked out yet), from
  /// its parts' kept sums and terms.
  std::vector<BlockStep> Steps;
  std::vector<unsigned char> StepCount;
  /// Per block (padded), for the evaluation under way: whether it has a first point in the
  /// band, and whether its terms may differ from the last evaluation's.
  std::vector<unsigned char> InsideNow, Changed;
  /// Strips only: the blocks that may have first points in the band now (room for every one).
  std::vector<int> InBand;
};

/// A part's terms rounded to units by one band, for the others: the terms of a part whose
/// segments all lie in the band and take one test depend only on that test and its factor, so
/// another band that sees the part the same way can take the units without the terms.
struct SharedUnits {
  unsigned RunNumber = 0;  // the cache's run that wrote it; an older one counts as never written
  PartShape Shape = PartShape::Mixed;
  std::uint64_t Factor = 0;  // bits of the edge test's factor (0 for the within test)
  int Binade = 0;
  std::int64_t Low = 0, High = 0;
};

/// The contour's segments prepared for the evaluations of one run: the parts of the terms that
/// do not depend on the rectangle, per segment i (from point i + 1 to point i + 2, counted from
/// 0), the extents of the blocks and parts, and the band sums of the last evaluation. Built by
/// StartRun; it stands for the contour as it was then.
struct SegmentCache {
  const EngineState* Source = nullptr;
  /// Counts the runs the cache was prepared for (0 is never one).
  unsigned RunNumber = 0;
  int PointCount = -1;
  bool SignedTerms = false;

  int Segments = 0;
  int Blocks = 0;
  int Parts = 0;
  /// Width and height, negated when the sign rule makes the segment count backwards.
  std::vector<double> SignedWidth, SignedHeight;
  Extents BlockExtents, PartExtents;
  /// Per band k = 1..8; a strip's (5..8) has only Inside, Blocks and InBand.
  std::array<BandBlocks, 9> Bands;
  /// Per part and per block, the last units shared by a vertical band [1] and a horizontal
  /// one [0].
  std::array<std::vector<SharedUnits>, 2> Shared, SharedBlocks;
  /// Room for the terms of one block's parts (StartRun: of the contour area).
  std::array<double, TermsRoom> Terms{};
};

/// A cache for a new run: the memory of one whose runs on this thread are over when there is one
/// (a new run fills it afresh, so nothing but the memory carries over), else a new one. Spares
/// the page faults of allocating some hundred kilobytes for every run. Runs on several threads
/// at once each get their own.
std::shared_ptr<SegmentCache> NewSegmentCache();

/// Fills the cache from the state's contour for a run with or without the sign rule.
void PrepareSegments(const EngineState& state, bool signedTerms, SegmentCache& cache);

/// Whether the cache stands for this state's contour and sign rule.
bool Prepared(const SegmentCache& cache, const EngineState& state, bool signedTerms);

}  // namespace rectfit
