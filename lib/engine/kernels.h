#pragma once

#include <cstdint>

#include "engine/ordersum.h"

namespace rectfit {

// The engine's inner loops, each in a portable form and in an AVX2 form that is chosen at run
// time when the processor has it. Both compute every value with the same operations in the
// same order, so they give the same bits.

/// One band's parameters, which with the contour decide every term of its sum: the band
/// Lo <= p <= Hi on the band coordinate p and the rectangle's edges QLo, QHi on the other one.
struct BandLimits {
  double Lo = 0, Hi = 0, QLo = 0, QHi = 0;
};

/// What one band reads of the segments, indexed by segment from 0 (segment i runs from point i
/// to point i + 1 of P and Q).
struct BandInputs {
  const double* P = nullptr;       // band coordinate of the points
  const double* Q = nullptr;       // the other coordinate of the points
  const double* Length = nullptr;  // signed width (vertical bands) or height
  /// Factors of the two edge tests, applied in this order (the last that holds wins).
  /// Vertical bands: above (q >= QHi) then below (q <= QLo); horizontal: left (q <= QLo) then
  /// right (q >= QHi).
  double FirstFactor = 0, SecondFactor = 0;
  bool Vertical = true;
};

/// How the segments of a part take their terms, as its extent decides: any way (Mixed), or all
/// in the band with the same test: the within test, or the first or second edge test.
enum class PartShape : std::uint8_t { Mixed, Within, FirstEdge, SecondEdge };

/// One part to sum: segments [First, First + Count) with Count <= PartTerms, its results going
/// to slot Slot.
struct PartJob {
  int First;
  int Count;
  PartShape Shape;
  int Slot;
};

/// A part's terms rounded to the units of one scale: whether that worked, and the sums of the
/// negative and the positive units.
struct PartUnits {
  bool Rounded;
  std::int64_t Low, High;
};

/// For each job, its terms into terms + PartTerms·Slot (0 outside the band) and, when scale is
/// not 0, their units at that scale into units[Slot] (as RoundToUnits finds them).
void BandPartTermUnits(const BandInputs& in, const BandLimits& lim, const PartJob* jobs, int count,
                       double scale, double* terms, PartUnits* units);

/// The units of the terms of segments [first, first + count) that all lie in the band and take
/// the test `shape` (not Mixed), added up in one go (as RoundToUnits finds them, part by part).
/// With `parts`, each part's units as well (PartTerms segments from `first` each), all of them
/// even when some cannot be rounded.
bool BlockUnits(const BandInputs& in, PartShape shape, int first, int count, double scale,
                std::int64_t& low, std::int64_t& high, PartUnits* parts = nullptr);

/// Rounds up to PartTerms terms to whole units (t·scale to the nearest integer) and gives the
/// sums of the negative and of the positive ones; false when a term is not a number, too large
/// for exact sums (more than UnitLimit units) or exactly halfway between two units.
bool RoundToUnits(const double* terms, int count, double scale, std::int64_t& low,
                  std::int64_t& high);

/// Per segment i of the points x, y (from point i to i + 1), the width ||x1| - |x2|| and the
/// height ||y1| - |y2||, each negated when the sign rule makes the segment count backwards
/// (x1 > x2, y1 > y2).
void PrepareSegmentLengths(const double* x, const double* y, int segments, bool signedTerms,
                           double* signedWidth, double* signedHeight);

/// The contour area's terms |x1 - x2|·|y1 + y2|/2 of segments [0, count), negated when the
/// sign rule applies and x1 > x2.
void AreaTerms(const double* x, const double* y, int count, bool signedTerms, double* out);

/// The extent of the points [0, count) (count >= 1), and whether all of them are finite.
struct PointExtent {
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  bool Finite = false;
};
PointExtent ExtentOf(const double* x, const double* y, int count);

/// Where the terms of one band may differ between two sets of limits: between the two positions
/// of a band edge, up to the later of two lower rectangle edges (below or left test), from the
/// earlier of two upper ones (above or right). Worked out once per evaluation and band.
struct LimitChange {
  bool Lo, Hi, QLo, QHi;      // the limit differs (in its bits)
  double LoA, LoB, HiA, HiB;  // the two positions of each band edge, lower first
  double QLoMax, QHiMin;
  bool Unordered;  // a limit is not a number: every block counts as touched
};
LimitChange ChangeBetween(const BandLimits& then, const BandLimits& now);

/// The blocks' extents seen from one band: p its band coordinate, q the other one.
struct BandExtents {
  const double *PMin, *PMax, *QMin, *QMax;
  const unsigned char* Finite;
};

/// For blocks [0, count): Inside[b], whether a first point of block b may lie in the band
/// (a block with a point that is not finite always may), and Changed[b], whether its terms may
/// differ from the last evaluation's: it gained or lost first points in the band (WasInside[b],
/// when `kept`) or lies inside where `change` may touch its terms.
void MarkChangedBlocks(const BandExtents& e, int count, const BandLimits& lim,
                       const LimitChange& change, const unsigned char* wasInside, bool kept,
                       unsigned char* inside, unsigned char* changed);

/// Whether `change` may touch the terms of block b of the extents.
bool ChangeTouches(const LimitChange& change, const BandExtents& e, int b);

/// The blocks of [0, count) (count a multiple of four) that may have a first point in the band
/// Lo <= p <= Hi (those with a point that is not finite always may), in order, into `out`;
/// returns how many there are.
int BlocksInBand(const BandExtents& e, int count, const BandLimits& lim, int* out);

/// The implementations of the kernels above.
enum class KernelSet { Portable, Avx2 };
/// The set in use: AVX2 when the processor has it, unless another was selected.
KernelSet ActiveKernels();
/// Selects a set (for tests and benchmarks); false, and no change, when the processor lacks it.
bool SelectKernels(KernelSet set);

}  // namespace rectfit
