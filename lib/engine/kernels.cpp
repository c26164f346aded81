/*
 * Turns contour points into signed segment lengths, lengths into band terms, and terms into whole
 * units that add exactly as integers; it also finds which blocks of segments a band meets or a
 * change of its limits can affect. Each job has a portable loop and an AVX2 form written to the
 * same arithmetic, in the same order of operations. The public functions at the end reach one of
 * the two through a table of function pointers, chosen on first use from what the processor
 * supports. That table is the one piece of state shared between calls. A false result from a
 * rounding function means that the units cannot stand for the terms, and the caller has to work
 * from the terms themselves.
 */
#include "engine/kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace rectfit {

namespace {

// Rounding to units: RoundingShift, UnitLimit and PartTerms are held to the conditions of exact
// sums in ordersum.h.
constexpr double Largest = 1.7976931348623157e308;
constexpr std::uint64_t MagnitudeBits = 0x7FFFFFFFFFFFFFFF;

// Halving: dividing by 2 and multiplying by 0.5 give the same double (the exact half, rounded
// once), so the vector forms multiply.

// ---- Portable ----

// The portable loops also finish the AVX2 ones (the last few terms); inlined there, they run in
// the AVX2 encoding, which avoids the cost of leaving 256-bit registers dirty for SSE code.
#define RECTFIT_INLINE __attribute__((always_inline)) inline

// Writes one term per segment, decided by the segment's first point alone: its P against Lo and
// Hi, its Q against QLo and QHi. The second point enters only through q[i + 1] in the within term,
// so Q needs one more value than there are segments.
template <bool Vertical>
RECTFIT_INLINE void BandTermsPortable(const BandInputs& in, const BandLimits& lim, int first,
                                      int count, double* out) {
  const double* p = in.P + first;
  const double* q = in.Q + first;
  const double* length = in.Length + first;
  for (int i = 0; i < count; ++i) {
    const double qi = q[i];
    // The within term: w·(|y1| + |y2|)/2 of a vertical band, h·(|x1| + |x2|)/2 of a horizontal
    // one; the signed length makes it the backward term, as negation is exact.
    double t = (lim.QLo <= qi && qi <= lim.QHi)
                   ? length[i] * (std::fabs(qi) + std::fabs(q[i + 1])) / 2
                   : 0.0;
    // Later tests override earlier ones, and the limits belong to both neighbours. In a vertical
    // band with QLo = 1 and QHi = 5, a point at q = 5 passes the within test too, but ends with
    // the first factor. If QLo = QHi = 3, a point at q = 3 passes all three tests and the second
    // factor wins. The AVX2 form has to keep this order.
    const bool firstTest = Vertical ? qi >= lim.QHi : qi <= lim.QLo;
    const bool secondTest = Vertical ? qi <= lim.QLo : qi >= lim.QHi;
    if (firstTest) t = length[i] * in.FirstFactor;
    if (secondTest) t = length[i] * in.SecondFactor;
    // Both limits are inclusive. A segment that starts outside the band still gets an entry, 0.0,
    // so that out[i] stays the term of segment first + i.
    out[i] = (lim.Lo <= p[i] && p[i] <= lim.Hi) ? t : 0.0;
  }
}

// Expresses each term as a whole number of units (term times scale, rounded) and returns two sums:
// low adds up the negative units, high the positive ones. Whatever the order of addition, each
// partial sum of the units lies between low and high. On failure it returns false and leaves low
// and high as they were.
RECTFIT_INLINE bool RoundToUnitsPortable(const double* terms, int count, double scale,
                                         std::int64_t& low, std::int64_t& high) {
  double units[4] = {}, magnitudes[4] = {};
  unsigned bad = 0;
  for (int i = 0; i < count; ++i) {
    const double q = terms[i] * scale;
    // Adding and then subtracting the shift is what rounds to a whole number. The two operations
    // must not be folded into plain q, as relaxed floating-point compiler options would allow.
    const double r = (q + RoundingShift) - RoundingShift;
    const double magnitude = std::fabs(r);
    // The comparison is negated so that a NaN, which fails every comparison, counts as bad too. A
    // term exactly halfway is refused as well: 2.5 units is 0.5 away from both 2 and 3.
    bad |= static_cast<unsigned>(!(magnitude <= UnitLimit)) |
           static_cast<unsigned>(std::fabs(q - r) == 0.5);
    // Spreading the terms over four sums changes nothing in the result, since whole numbers of
    // this size add exactly in whatever grouping.
    units[i % 4] += r;
    magnitudes[i % 4] += magnitude;
  }
  // Leaving here also keeps a NaN or an outsized sum away from the integer casts below, which are
  // undefined for values that do not fit.
  if (bad != 0) return false;
  // Whole numbers below 2^52: every sum here is exact.
  const double sum = (units[0] + units[1]) + (units[2] + units[3]);
  const double total = (magnitudes[0] + magnitudes[1]) + (magnitudes[2] + magnitudes[3]);
  // Units 3, -5 and 2 give sum 0 and total 10, hence low = (0 - 10) / 2 = -5 and high = (0 + 10) /
  // 2 = 5. The halves are whole because sum - total is twice the negative part and sum + total
  // twice the positive part.
  low = static_cast<std::int64_t>((sum - total) / 2);
  high = static_cast<std::int64_t>((sum + total) / 2);
  return true;
}

// The terms in out are complete whatever is returned; only low and high depend on success. A scale
// of 0 asks for the terms alone and returns false.
RECTFIT_INLINE bool BandTermUnitsPortable(const BandInputs& in, const BandLimits& lim, int first,
                                          int count, double scale, double* out, std::int64_t& low,
                                          std::int64_t& high) {
  if (in.Vertical) {
    BandTermsPortable<true>(in, lim, first, count, out);
  } else {
    BandTermsPortable<false>(in, lim, first, count, out);
  }
  return scale != 0 && RoundToUnitsPortable(out, count, scale, low, high);
}

// For a part whose segments all take the same edge factor. Neither P nor Q is looked at, so the
// shape of the job has to be right: a segment out of the band would still get a full term here.
RECTFIT_INLINE bool EdgeTermUnitsPortable(const double* length, int first, int count, double factor,
                                          double scale, double* out, std::int64_t& low,
                                          std::int64_t& high) {
  for (int i = 0; i < count; ++i)
    out[i] = length[first + i] * factor;
  return scale != 0 && RoundToUnitsPortable(out, count, scale, low, high);
}

// The within term without any test, for a part known to start strictly between the Q limits and
// inside the band. The formula is that of BandTermsPortable, operation for operation, so that both
// routes give the same bits: length 2 with q from 3 to -5 gives 2 * (3 + 5) / 2 = 8.
RECTFIT_INLINE bool WithinTermUnitsPortable(const BandInputs& in, int first, int count,
                                            double scale, double* out, std::int64_t& low,
                                            std::int64_t& high) {
  const double* q = in.Q + first;
  const double* length = in.Length + first;
  for (int i = 0; i < count; ++i)
    out[i] = length[i] * (std::fabs(q[i]) + std::fabs(q[i + 1])) / 2;
  return scale != 0 && RoundToUnitsPortable(out, count, scale, low, high);
}

void BandPartTermUnitsPortable(const BandInputs& in, const BandLimits& lim, const PartJob* jobs,
                               int count, double scale, double* terms, PartUnits* units) {
  for (int n = 0; n < count; ++n) {
    const PartJob& job = jobs[n];
    // The slot, not the job's position in the list, decides where results go: slot 3 fills the
    // terms from 3 * PartTerms on and units[3]. Jobs may therefore come in any order, but two jobs
    // with one slot would overwrite each other.
    double* out = terms + job.Slot * PartTerms;
    PartUnits& u = units[job.Slot];
    switch (job.Shape) {
      case PartShape::Within:
        u.Rounded = WithinTermUnitsPortable(in, job.First, job.Count, scale, out, u.Low, u.High);
        break;
      case PartShape::FirstEdge:
        u.Rounded = EdgeTermUnitsPortable(in.Length, job.First, job.Count, in.FirstFactor, scale,
                                          out, u.Low, u.High);
        break;
      case PartShape::SecondEdge:
        u.Rounded = EdgeTermUnitsPortable(in.Length, job.First, job.Count, in.SecondFactor, scale,
                                          out, u.Low, u.High);
        break;
      // A part of no single shape takes the full tests segment by segment, which are right
      // wherever its points lie.
      default:
        u.Rounded = BandTermUnitsPortable(in, lim, job.First, job.Count, scale, out, u.Low, u.High);
        break;
    }
  }
}

// Adds up the units of a block in which every segment has the same shape, without storing the
// terms. With a parts array it also records each part's own units and goes on past a part that
// cannot be rounded; low and high then cover the rounded parts only. The result is true only if
// every part was rounded. Scale 0 is not singled out as in the part functions, so the caller has
// to pass a real one.
RECTFIT_INLINE bool BlockUnitsPortable(const BandInputs& in, PartShape shape, int first, int count,
                                       double scale, std::int64_t& low, std::int64_t& high,
                                       PartUnits* parts) {
  const double* length = in.Length + first;
  const double* q = in.Q + first;
  low = high = 0;
  bool whole = true;
  for (int start = 0; start < count; start += PartTerms) {
    // Every PartTerms terms the sums go over into whole numbers, which keeps them exact.
    double units = 0, magnitudes = 0;
    unsigned bad = 0;
    for (int i = start; i < count && i < start + PartTerms; ++i) {
      // A shape other than Within or FirstEdge is taken as SecondEdge, so a part of mixed shape
      // must not come this way.
      const double t =
          shape == PartShape::Within
              ? length[i] * (std::fabs(q[i]) + std::fabs(q[i + 1])) / 2
              : length[i] * (shape == PartShape::FirstEdge ? in.FirstFactor : in.SecondFactor);
      const double u = t * scale;
      const double r = (u + RoundingShift) - RoundingShift;
      const double magnitude = std::fabs(r);
      bad |= static_cast<unsigned>(!(magnitude <= UnitLimit)) |
             static_cast<unsigned>(std::fabs(u - r) == 0.5);
      units += r;
      magnitudes += magnitude;
    }
    // Converted only when they are whole numbers that fit.
    const PartUnits part =
        bad != 0 ? PartUnits{false, 0, 0}
                 : PartUnits{true, static_cast<std::int64_t>((units - magnitudes) / 2),
                             static_cast<std::int64_t>((units + magnitudes) / 2)};
    if (parts != nullptr) parts[start / PartTerms] = part;
    // Without a parts array one failed part settles the answer, and low and high are left holding
    // the sums of the parts before it; they mean nothing to the caller then.
    if (!part.Rounded) {
      if (parts == nullptr) return false;
      whole = false;
      continue;
    }
    low += part.Low;
    high += part.High;
  }
  return whole;
}

// Gives each segment the difference of its coordinates' magnitudes as width and height, negative
// where the sign rule applies and the coordinate falls. From x = -3 to x = 5 the width is |3 - 5|
// = 2, while AreaTerms takes |-3 - 5| = 8 for the same segment, so the two cannot replace each
// other. Both arrays need segments + 1 points.
RECTFIT_INLINE void PrepareSegmentLengthsPortable(const double* x, const double* y, int segments,
                                                  bool signedTerms, double* signedWidth,
                                                  double* signedHeight) {
  for (int i = 0; i < segments; ++i) {
    const double w = std::fabs(std::fabs(x[i]) - std::fabs(x[i + 1]));
    const double h = std::fabs(std::fabs(y[i]) - std::fabs(y[i + 1]));
    // The direction comes from the coordinates themselves, not from their magnitudes. Storing it
    // as the length's sign spares the term kernels a direction test of their own.
    signedWidth[i] = signedTerms && x[i] > x[i + 1] ? -w : w;
    signedHeight[i] = signedTerms && y[i] > y[i + 1] ? -h : h;
  }
}

// Each term is the area between a segment and the x axis, taken from the width and the mean
// height. From (4, 1) to (1, 3) it is 3 * 4 / 2 = 6, or -6 under the sign rule because x falls.
RECTFIT_INLINE void AreaTermsPortable(const double* x, const double* y, int count, bool signedTerms,
                                      double* out) {
  for (int i = 0; i < count; ++i) {
    const double t = std::fabs(x[i] - x[i + 1]) * std::fabs(y[i] + y[i + 1]) / 2;
    out[i] = signedTerms && x[i] > x[i + 1] ? -t : t;
  }
}

// Starts from the first point, so count must be at least 1. The comparison with Largest fails for
// infinities and NaN alike and clears Finite; the minima and maxima say nothing reliable after
// that, and the block tests go by the flag instead.
RECTFIT_INLINE PointExtent ExtentOfPortable(const double* x, const double* y, int count) {
  PointExtent e{x[0], x[0], y[0], y[0], true};
  for (int i = 0; i < count; ++i) {
    e.Finite = e.Finite && std::fabs(x[i]) <= Largest && std::fabs(y[i]) <= Largest;
    e.XMin = x[i] < e.XMin ? x[i] : e.XMin;
    e.XMax = x[i] > e.XMax ? x[i] : e.XMax;
    e.YMin = y[i] < e.YMin ? y[i] : e.YMin;
    e.YMax = y[i] > e.YMax ? y[i] : e.YMax;
  }
  return e;
}

// Tells whether a change of limits can alter a term of a block with these extents. If Lo went from
// 2 to 3, a block with P from 4 to 6 is spared, one from 2.5 to 6 is not. The Q limits are tested
// on one side only: a QLo change reaches every block with a point at or below the greater of the
// two values, a QHi change every block with one at or above the lesser. When in doubt, as with
// non-finite points, the answer is yes.
RECTFIT_INLINE bool TouchesPortable(const LimitChange& c, double pMin, double pMax, double qMin,
                                    double qMax, bool finite) {
  const bool lo = c.Lo & !((pMax < c.LoA) | (pMin > c.LoB));
  const bool hi = c.Hi & !((pMax < c.HiA) | (pMin > c.HiB));
  const bool qLo = c.QLo & !(qMin > c.QLoMax);
  const bool qHi = c.QHi & !(qMax < c.QHiMin);
  return c.Unordered | !finite | lo | hi | qLo | qHi;
}

// Sets inside for each block that may have points between Lo and Hi, and changed for each one that
// entered or left the band or is inside it and touched by the new limits. A block that was outside
// and stays outside is unchanged whatever the limits did, since all its terms are 0 both times.
RECTFIT_INLINE void MarkChangedBlocksPortable(const BandExtents& e, int count,
                                              const BandLimits& lim, const LimitChange& change,
                                              const unsigned char* wasInside, bool kept,
                                              unsigned char* inside, unsigned char* changed) {
  for (int b = 0; b < count; ++b) {
    const bool finite = e.Finite[b] != 0;
    const bool in = !(finite & ((e.PMax[b] < lim.Lo) | (e.PMin[b] > lim.Hi)));
    // Without kept marks every block counts as having been outside, so each one now inside comes
    // out as changed. The single & evaluates both sides: wasInside must point to count readable
    // bytes even when kept is false.
    const bool was = kept & (wasInside[b] != 0);
    inside[b] = in;
    changed[b] = (in != was) |
                 (in & TouchesPortable(change, e.PMin[b], e.PMax[b], e.QMin[b], e.QMax[b], finite));
  }
}

// Lists the blocks inside in rising order and returns how many there are. Each number is written
// first and kept only if found moves on: with blocks 1 and 2 of four inside, out ends as 1, 2, 3
// and the result is 2. The array therefore needs room for count entries, and those past the result
// are leftovers.
RECTFIT_INLINE int BlocksInBandPortable(const BandExtents& e, int count, const BandLimits& lim,
                                        int* out) {
  int found = 0;
  for (int b = 0; b < count; ++b) {
    const bool outside = (e.Finite[b] != 0) & ((e.PMax[b] < lim.Lo) | (e.PMin[b] > lim.Hi));
    out[found] = b;
    found += outside ? 0 : 1;
  }
  return found;
}

// ---- AVX2 ----

#define RECTFIT_AVX2 __attribute__((target("avx2")))

// Four terms at a time: every part but the contour's last is whole fours, and so is a block.
static_assert(PartTerms % 4 == 0 && SegmentBlock % 4 == 0);

RECTFIT_AVX2 inline __m256d Magnitude(__m256d v) {
  return _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_set1_epi64x(MagnitudeBits)));
}

/// The broadcast limits and factors of one band.
struct Avx2Band {
  __m256d Lo, Hi, QLo, QHi, FirstFactor, SecondFactor, Half;
};

RECTFIT_AVX2 inline Avx2Band Broadcast(const BandInputs& in, const BandLimits& lim) {
  return Avx2Band{
      _mm256_set1_pd(lim.Lo),  _mm256_set1_pd(lim.Hi),         _mm256_set1_pd(lim.QLo),
      _mm256_set1_pd(lim.QHi), _mm256_set1_pd(in.FirstFactor), _mm256_set1_pd(in.SecondFactor),
      _mm256_set1_pd(0.5)};
}

/// The terms of the four segments from i on.
template <bool Vertical>
RECTFIT_AVX2 inline __m256d FourTerms(const double* p, const double* q, const double* length,
                                      const Avx2Band& b, int i) {
  // The four segments need five Q values: the second load, one further on, supplies the second
  // points.
  const __m256d qi = _mm256_loadu_pd(q + i);
  const __m256d pi = _mm256_loadu_pd(p + i);
  const __m256d len = _mm256_loadu_pd(length + i);
  // The comparisons are ordered ones, false for a NaN just like the portable <= and >=. Masking
  // with them turns a failed test into 0.0.
  const __m256d withinTest =
      _mm256_and_pd(_mm256_cmp_pd(qi, b.QLo, _CMP_GE_OQ), _mm256_cmp_pd(qi, b.QHi, _CMP_LE_OQ));
  // Length times sum comes first and the halving last, as in the portable form; another grouping
  // could round differently and break the agreement of the two.
  const __m256d within = _mm256_mul_pd(
      _mm256_mul_pd(len, _mm256_add_pd(Magnitude(qi), Magnitude(_mm256_loadu_pd(q + i + 1)))),
      b.Half);
  __m256d t = _mm256_and_pd(withinTest, within);
  const __m256d firstTest =
      Vertical ? _mm256_cmp_pd(qi, b.QHi, _CMP_GE_OQ) : _mm256_cmp_pd(qi, b.QLo, _CMP_LE_OQ);
  const __m256d secondTest =
      Vertical ? _mm256_cmp_pd(qi, b.QLo, _CMP_LE_OQ) : _mm256_cmp_pd(qi, b.QHi, _CMP_GE_OQ);
  // The second blend has to follow the first, so that the second factor wins where both tests
  // hold.
  t = _mm256_blendv_pd(t, _mm256_mul_pd(len, b.FirstFactor), firstTest);
  t = _mm256_blendv_pd(t, _mm256_mul_pd(len, b.SecondFactor), secondTest);
  const __m256d inBand =
      _mm256_and_pd(_mm256_cmp_pd(pi, b.Lo, _CMP_GE_OQ), _mm256_cmp_pd(pi, b.Hi, _CMP_LE_OQ));
  return _mm256_and_pd(t, inBand);
}

/// Rounding terms to units four at a time: sums the units and their magnitudes and keeps the
/// largest magnitude and the largest distance to the rounded value, which decide whether the
/// terms can be taken: every distance is at most 1/2, so the largest is 1/2 exactly when a term
/// lies halfway; a term that is not a number makes the sum of magnitudes one.
struct Avx2Units {
  __m256d Factor, Shift;
  // Inside this struct Largest is the running maximum of the magnitudes, hiding the constant of
  // the same name that the extent kernels compare with.
  __m256d Units, Magnitudes, Largest, Farthest;

  RECTFIT_AVX2 explicit Avx2Units(double scale)
      : Factor(_mm256_set1_pd(scale)),
        Shift(_mm256_set1_pd(RoundingShift)),
        Units(_mm256_setzero_pd()),
        Magnitudes(_mm256_setzero_pd()),
        Largest(_mm256_setzero_pd()),
        Farthest(_mm256_setzero_pd()) {}

  RECTFIT_AVX2 void Add(__m256d t) {
    const __m256d q = _mm256_mul_pd(t, Factor);
    const __m256d r = _mm256_sub_pd(_mm256_add_pd(q, Shift), Shift);
    const __m256d magnitude = Magnitude(r);
    // The maximum instruction returns its second operand when either is a NaN, so a NaN held here
    // is lost with the next terms. Magnitudes keeps it for good, which is why Result looks there
    // for NaN.
    Largest = _mm256_max_pd(Largest, magnitude);
    Farthest = _mm256_max_pd(Farthest, Magnitude(_mm256_sub_pd(q, r)));
    Units = _mm256_add_pd(Units, r);
    Magnitudes = _mm256_add_pd(Magnitudes, magnitude);
  }

  RECTFIT_AVX2 bool Result(std::int64_t& low, std::int64_t& high) const {
    // Not a number (unordered), too large, or halfway.
    const __m256d bad =
        _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(Magnitudes, Magnitudes, _CMP_UNORD_Q),
                                  _mm256_cmp_pd(Largest, _mm256_set1_pd(UnitLimit), _CMP_GT_OQ)),
                     _mm256_cmp_pd(Farthest, _mm256_set1_pd(0.5), _CMP_EQ_OQ));
    // One bad lane refuses all the terms, with low and high left untouched; callers rely on that
    // for the values of a failed part.
    if (_mm256_movemask_pd(bad) != 0) return false;
    // The aligned stores below fault on an address that is not a multiple of 32.
    alignas(32) double u[4], m[4];
    _mm256_store_pd(u, Units);
    _mm256_store_pd(m, Magnitudes);
    // Whole numbers below 2^52: every sum here is exact.
    const double sum = (u[0] + u[1]) + (u[2] + u[3]);
    const double total = (m[0] + m[1]) + (m[2] + m[3]);
    low = static_cast<std::int64_t>((sum - total) / 2);
    high = static_cast<std::int64_t>((sum + total) / 2);
    return true;
  }
};

/// A part whose count is not a multiple of four (the contour's last): its whole fours of
/// terms here, the rest and the rounding in the portable form.
template <bool Vertical>
RECTFIT_AVX2 bool ShortPartTermUnitsAvx2(const BandInputs& in, const BandLimits& lim, int first,
                                         int count, double scale, double* out, std::int64_t& low,
                                         std::int64_t& high) {
  const Avx2Band b = Broadcast(in, lim);
  // A count of 10 gives 8 terms from the vector loop and 2 from the portable one. The input index
  // and the output pointer must both move on by the same 8.
  const int whole = count / 4 * 4;
  for (int i = 0; i < whole; i += 4)
    _mm256_storeu_pd(out + i, FourTerms<Vertical>(in.P, in.Q, in.Length, b, first + i));
  BandTermsPortable<Vertical>(in, lim, first + whole, count - whole, out + whole);
  return scale != 0 && RoundToUnitsPortable(out, count, scale, low, high);
}

/// The terms of four segments from i on, for each part shape.
struct WithinTermsAvx2 {
  // The pointers are those of the whole contour: the operator's i is a segment's number in the
  // contour, not its place in the part. The same holds for the other two term types.
  const double* Q;
  const double* Length;
  __m256d Half;
  RECTFIT_AVX2 __m256d operator()(int i) const {
    const __m256d sum =
        _mm256_add_pd(Magnitude(_mm256_loadu_pd(Q + i)), Magnitude(_mm256_loadu_pd(Q + i + 1)));
    return _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(Length + i), sum), Half);
  }
};

// Repeats the assumption of the portable edge terms: the part's shape has already settled every
// test.
struct EdgeTermsAvx2 {
  const double* Length;
  __m256d Factor;
  RECTFIT_AVX2 __m256d operator()(int i) const {
    return _mm256_mul_pd(_mm256_loadu_pd(Length + i), Factor);
  }
};

// Used when the shape does not settle the tests; the direction is a template parameter, so it is
// not tested again for each group of four.
template <bool Vertical>
struct MixedTermsAvx2 {
  const double* P;
  const double* Q;
  const double* Length;
  Avx2Band Band;
  RECTFIT_AVX2 __m256d operator()(int i) const {
    return FourTerms<Vertical>(P, Q, Length, Band, i);
  }
};

/// One part of the batch below: the terms of four segments at a time, and their units.
template <class Terms>
RECTFIT_AVX2 inline bool PartAvx2(const PartJob& job, double scale, double* out, PartUnits& u,
                                  Terms terms) {
  // Without a scale the terms are still stored, but u.Low and u.High are not written; the false
  // returned here becomes u.Rounded and tells readers to leave them alone.
  if (scale == 0) {
    for (int i = 0; i < job.Count; i += 4)
      _mm256_storeu_pd(out + i, terms(job.First + i));
    return false;
  }
  Avx2Units units(scale);
  // Steps in whole fours with no remainder, so job.Count has to be a multiple of four; the caller
  // sends other counts elsewhere.
  for (int i = 0; i < job.Count; i += 4) {
    const __m256d t = terms(job.First + i);
    _mm256_storeu_pd(out + i, t);
    units.Add(t);
  }
  return units.Result(u.Low, u.High);
}

// Runs the jobs of one band with its limits broadcast once for the whole batch. Results land by
// slot, exactly as in the portable form.
template <bool Vertical>
RECTFIT_AVX2 void BandPartTermUnitsAvx2(const BandInputs& in, const BandLimits& lim,
                                        const PartJob* jobs, int count, double scale, double* terms,
                                        PartUnits* units) {
  const double* p = in.P;
  const double* q = in.Q;
  const double* length = in.Length;
  const Avx2Band b = Broadcast(in, lim);
  for (int n = 0; n < count; ++n) {
    const PartJob& job = jobs[n];
    double* out = terms + job.Slot * PartTerms;
    PartUnits& u = units[job.Slot];
    // Such a part goes through the full tests whatever its shape. That costs a little more but
    // gives the same terms, since a shape only states how those tests would turn out.
    if (job.Count % 4 != 0) {
      u.Rounded = ShortPartTermUnitsAvx2<Vertical>(in, lim, job.First, job.Count, scale, out, u.Low,
                                                   u.High);
      continue;
    }
    switch (job.Shape) {
      case PartShape::Within:
        u.Rounded = PartAvx2(job, scale, out, u, WithinTermsAvx2{q, length, b.Half});
        break;
      case PartShape::FirstEdge:
        u.Rounded = PartAvx2(job, scale, out, u, EdgeTermsAvx2{length, b.FirstFactor});
        break;
      case PartShape::SecondEdge:
        u.Rounded = PartAvx2(job, scale, out, u, EdgeTermsAvx2{length, b.SecondFactor});
        break;
      default:
        u.Rounded = PartAvx2(job, scale, out, u, MixedTermsAvx2<Vertical>{p, q, length, b});
        break;
    }
  }
}

RECTFIT_AVX2 void BandPartTermUnitsAvx2(const BandInputs& in, const BandLimits& lim,
                                        const PartJob* jobs, int count, double scale, double* terms,
                                        PartUnits* units) {
  if (in.Vertical) {
    BandPartTermUnitsAvx2<true>(in, lim, jobs, count, scale, terms, units);
  } else {
    BandPartTermUnitsAvx2<false>(in, lim, jobs, count, scale, terms, units);
  }
}

// The vector twin of BlockUnitsPortable, with the same rules for parts, low, high and the early
// return. It advances by fours, so count must be a multiple of four.
template <class Terms>
RECTFIT_AVX2 inline bool BlockUnitsAvx2(int first, int count, double scale, std::int64_t& low,
                                        std::int64_t& high, PartUnits* parts, Terms terms) {
  low = high = 0;
  bool whole = true;
  for (int start = 0; start < count; start += PartTerms) {
    // Every PartTerms terms the sums go over into whole numbers, which keeps them exact.
    Avx2Units units(scale);
    const int end = start + PartTerms < count ? start + PartTerms : count;
    for (int i = start; i < end; i += 4)
      units.Add(terms(first + i));
    // Result writes only on success, so a part that fails is recorded with zeros for its units, as
    // the portable form records it.
    PartUnits part{false, 0, 0};
    part.Rounded = units.Result(part.Low, part.High);
    if (parts != nullptr) parts[start / PartTerms] = part;
    if (!part.Rounded) {
      if (parts == nullptr) return false;
      whole = false;
      continue;
    }
    low += part.Low;
    high += part.High;
  }
  return whole;
}

RECTFIT_AVX2 bool BlockUnitsAvx2(const BandInputs& in, PartShape shape, int first, int count,
                                 double scale, std::int64_t& low, std::int64_t& high,
                                 PartUnits* parts) {
  // A short block, such as the contour's last, is handled wholly by the portable loop, because the
  // vector loop would add segments past its end.
  if (count % 4 != 0) return BlockUnitsPortable(in, shape, first, count, scale, low, high, parts);
  switch (shape) {
    case PartShape::Within:
      return BlockUnitsAvx2(first, count, scale, low, high, parts,
                            WithinTermsAvx2{in.Q, in.Length, _mm256_set1_pd(0.5)});
    case PartShape::FirstEdge:
      return BlockUnitsAvx2(first, count, scale, low, high, parts,
                            EdgeTermsAvx2{in.Length, _mm256_set1_pd(in.FirstFactor)});
    // Takes in SecondEdge and whatever is left, the same reading of the shape as in the portable
    // form.
    default:
      return BlockUnitsAvx2(first, count, scale, low, high, parts,
                            EdgeTermsAvx2{in.Length, _mm256_set1_pd(in.SecondFactor)});
  }
}

RECTFIT_AVX2 bool RoundToUnitsAvx2(const double* terms, int count, double scale, std::int64_t& low,
                                   std::int64_t& high) {
  if (count % 4 != 0) return RoundToUnitsPortable(terms, count, scale, low, high);
  Avx2Units units(scale);
  for (int i = 0; i < count; i += 4)
    units.Add(_mm256_loadu_pd(terms + i));
  return units.Result(low, high);
}

/// All bits set where the sign rule makes x1 > x2 count backwards: the sign to flip.
RECTFIT_AVX2 inline __m256d Backwards(__m256d v1, __m256d v2, __m256d signRule) {
  return _mm256_and_pd(_mm256_cmp_pd(v1, v2, _CMP_GT_OQ), signRule);
}

RECTFIT_AVX2 __m256d SignRule(bool signedTerms) {
  // INT64_MIN has just the sign bit set, so an exclusive or with it negates a double. Without the
  // sign rule the mask is 0 and no sign is flipped.
  return _mm256_castsi256_pd(_mm256_set1_epi64x(signedTerms ? INT64_MIN : 0));
}

RECTFIT_AVX2 void PrepareSegmentLengthsAvx2(const double* x, const double* y, int segments,
                                            bool signedTerms, double* signedWidth,
                                            double* signedHeight) {
  const __m256d signRule = SignRule(signedTerms);
  int i = 0;
  // The load at i + 1 reads up to index i + 4, which the bound keeps at or below segments, the
  // index of the last point.
  for (; i + 4 <= segments; i += 4) {
    const __m256d x1 = _mm256_loadu_pd(x + i), x2 = _mm256_loadu_pd(x + i + 1);
    const __m256d y1 = _mm256_loadu_pd(y + i), y2 = _mm256_loadu_pd(y + i + 1);
    const __m256d w = Magnitude(_mm256_sub_pd(Magnitude(x1), Magnitude(x2)));
    const __m256d h = Magnitude(_mm256_sub_pd(Magnitude(y1), Magnitude(y2)));
    // Flipping the bit equals the portable negation down to zero: from x = 3 to x = -3 the width
    // is 0 and both forms store -0.0 under the sign rule.
    _mm256_storeu_pd(signedWidth + i, _mm256_xor_pd(w, Backwards(x1, x2, signRule)));
    _mm256_storeu_pd(signedHeight + i, _mm256_xor_pd(h, Backwards(y1, y2, signRule)));
  }
  PrepareSegmentLengthsPortable(x + i, y + i, segments - i, signedTerms, signedWidth + i,
                                signedHeight + i);
}

RECTFIT_AVX2 void AreaTermsAvx2(const double* x, const double* y, int count, bool signedTerms,
                                double* out) {
  const __m256d signRule = SignRule(signedTerms);
  const __m256d half = _mm256_set1_pd(0.5);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d x1 = _mm256_loadu_pd(x + i), x2 = _mm256_loadu_pd(x + i + 1);
    const __m256d y1 = _mm256_loadu_pd(y + i), y2 = _mm256_loadu_pd(y + i + 1);
    // The product is formed before the halving, as in AreaTermsPortable, so that each term rounds
    // the same way in both.
    const __m256d t = _mm256_mul_pd(
        _mm256_mul_pd(Magnitude(_mm256_sub_pd(x1, x2)), Magnitude(_mm256_add_pd(y1, y2))), half);
    _mm256_storeu_pd(out + i, _mm256_xor_pd(t, Backwards(x1, x2, signRule)));
  }
  AreaTermsPortable(x + i, y + i, count - i, signedTerms, out + i);
}

// Joins two extents into the smallest one that holds both; Finite survives only if both sides have
// it.
PointExtent Widen(PointExtent e, const PointExtent& other) {
  e.Finite = e.Finite && other.Finite;
  e.XMin = other.XMin < e.XMin ? other.XMin : e.XMin;
  e.XMax = other.XMax > e.XMax ? other.XMax : e.XMax;
  e.YMin = other.YMin < e.YMin ? other.YMin : e.YMin;
  e.YMax = other.YMax > e.YMax ? other.YMax : e.YMax;
  return e;
}

RECTFIT_AVX2 PointExtent ExtentOfAvx2(const double* x, const double* y, int count) {
  // The first load below takes four points at once, so shorter runs cannot start there.
  if (count < 4) return ExtentOfPortable(x, y, count);
  const __m256d largest = _mm256_set1_pd(Largest);
  __m256d xMin = _mm256_loadu_pd(x), xMax = xMin, yMin = _mm256_loadu_pd(y), yMax = yMin;
  __m256d finite = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d xi = _mm256_loadu_pd(x + i), yi = _mm256_loadu_pd(y + i);
    // With a NaN among the points, these instructions can drop the minimum or maximum found so
    // far. That is harmless to the marks because finite is cleared in the same step, and a block
    // without it counts as inside and touched.
    xMin = _mm256_min_pd(xMin, xi);
    xMax = _mm256_max_pd(xMax, xi);
    yMin = _mm256_min_pd(yMin, yi);
    yMax = _mm256_max_pd(yMax, yi);
    finite =
        _mm256_and_pd(finite, _mm256_and_pd(_mm256_cmp_pd(Magnitude(xi), largest, _CMP_LE_OQ),
                                            _mm256_cmp_pd(Magnitude(yi), largest, _CMP_LE_OQ)));
  }
  alignas(32) double a[4], b[4], c[4], d[4];
  _mm256_store_pd(a, xMin);
  _mm256_store_pd(b, xMax);
  _mm256_store_pd(c, yMin);
  _mm256_store_pd(d, yMax);
  // The mask is 0xF when all four lanes stayed finite. That covers the whole vector loop, so the
  // other lanes are joined below with their flag simply set to true.
  PointExtent e{a[0], b[0], c[0], d[0], _mm256_movemask_pd(finite) == 0xF};
  for (int lane = 1; lane < 4; ++lane)
    e = Widen(e, PointExtent{a[lane], b[lane], c[lane], d[lane], true});
  if (i < count) e = Widen(e, ExtentOfPortable(x + i, y + i, count - i));
  return e;
}

/// Four lanes of all ones when the flag is set, else zeros.
RECTFIT_AVX2 inline __m256d AllLanes(bool flag) {
  return _mm256_castsi256_pd(_mm256_set1_epi64x(flag ? -1 : 0));
}

/// Four bytes as four lanes of all ones (byte not 0) or zeros.
RECTFIT_AVX2 inline __m256d ByteLanes(const unsigned char* bytes) {
  std::int32_t four;
  // Copies exactly four bytes, with no demand on their alignment and no reading beyond them.
  __builtin_memcpy(&four, bytes, 4);
  // The widening is unsigned, so a byte such as 200 stays positive and passes the comparison with
  // zero.
  const __m256i wide = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(four));
  return _mm256_castsi256_pd(_mm256_cmpgt_epi64(wide, _mm256_setzero_si256()));
}

/// Four bits as four bytes 0 or 1, bit i in byte i (in memory order).
constexpr std::array<std::uint32_t, 16> SpreadBits = [] {
  // For the mask 1010 in binary, bit 1 moves to bit 8 and bit 3 to bit 24. The value 0x01000100,
  // stored low byte first, reads 0, 1, 0, 1.
  std::array<std::uint32_t, 16> spread{};
  for (std::uint32_t bits = 0; bits < 16; ++bits)
    spread[bits] = (bits & 1u) | ((bits & 2u) << 7) | ((bits & 4u) << 14) | ((bits & 8u) << 21);
  return spread;
}();

/// The sign bits of four lanes as four bytes 0 or 1.
RECTFIT_AVX2 inline void StoreLanes(unsigned char* bytes, __m256d lanes) {
  // Bit i of the mask goes to byte i.
  const std::uint32_t spread = SpreadBits[_mm256_movemask_pd(lanes)];
  __builtin_memcpy(bytes, &spread, 4);
}

/// The marks of MarkChangedBlocks for the limits that changed (Lo, Hi, QLo, QHi), the tests of
/// the others left out.
template <bool Lo, bool Hi, bool QLo, bool QHi>
RECTFIT_AVX2 void MarkAvx2(const BandExtents& e, int count, const BandLimits& lim,
                           const LimitChange& c, const unsigned char* wasInside, bool kept,
                           unsigned char* inside, unsigned char* changed) {
  // The template flags must match the flags in c, as the choice by index ensures. Unordered is not
  // looked at here, so the caller has to deal with it beforehand.
  const __m256d lo = _mm256_set1_pd(lim.Lo), hi = _mm256_set1_pd(lim.Hi);
  const __m256d loA = _mm256_set1_pd(c.LoA), loB = _mm256_set1_pd(c.LoB);
  const __m256d hiA = _mm256_set1_pd(c.HiA), hiB = _mm256_set1_pd(c.HiB);
  const __m256d qLoMax = _mm256_set1_pd(c.QLoMax), qHiMin = _mm256_set1_pd(c.QHiMin);
  const __m256d keptLanes = AllLanes(kept), ones = AllLanes(true);
  int b = 0;
  for (; b + 4 <= count; b += 4) {
    const __m256d pMin = _mm256_loadu_pd(e.PMin + b), pMax = _mm256_loadu_pd(e.PMax + b);
    const __m256d finite = ByteLanes(e.Finite + b);
    const __m256d outside = _mm256_and_pd(
        finite,
        _mm256_or_pd(_mm256_cmp_pd(pMax, lo, _CMP_LT_OQ), _mm256_cmp_pd(pMin, hi, _CMP_GT_OQ)));
    const __m256d in = _mm256_xor_pd(outside, ones);
    const __m256d was = _mm256_and_pd(keptLanes, ByteLanes(wasInside + b));
    // Starts as true for blocks with non-finite points, whose extents cannot rule anything out;
    // the tests below can only add to it.
    __m256d touches = _mm256_andnot_pd(finite, ones);
    // A block is touched when its P range meets the stretch from LoA to LoB, both ends included;
    // the Hi test does the same with its own pair.
    if constexpr (Lo) {
      touches =
          _mm256_or_pd(touches, _mm256_andnot_pd(_mm256_or_pd(_mm256_cmp_pd(pMax, loA, _CMP_LT_OQ),
                                                              _mm256_cmp_pd(pMin, loB, _CMP_GT_OQ)),
                                                 ones));
    }
    if constexpr (Hi) {
      touches =
          _mm256_or_pd(touches, _mm256_andnot_pd(_mm256_or_pd(_mm256_cmp_pd(pMax, hiA, _CMP_LT_OQ),
                                                              _mm256_cmp_pd(pMin, hiB, _CMP_GT_OQ)),
                                                 ones));
    }
    // One-sided as in TouchesPortable: only a block wholly above QLoMax escapes.
    if constexpr (QLo) {
      touches = _mm256_or_pd(
          touches,
          _mm256_andnot_pd(_mm256_cmp_pd(_mm256_loadu_pd(e.QMin + b), qLoMax, _CMP_GT_OQ), ones));
    }
    if constexpr (QHi) {
      touches = _mm256_or_pd(
          touches,
          _mm256_andnot_pd(_mm256_cmp_pd(_mm256_loadu_pd(e.QMax + b), qHiMin, _CMP_LT_OQ), ones));
    }
    // The earlier marks of these four blocks were loaded above, before this store, so the order
    // holds even if inside and wasInside are one array.
    StoreLanes(inside + b, in);
    StoreLanes(changed + b, _mm256_or_pd(_mm256_xor_pd(in, was), _mm256_and_pd(in, touches)));
  }
  // The last one to three blocks. The portable loop tests all four flags of c, but those left out
  // of this variant are false there, so its marks follow the same rule.
  MarkChangedBlocksPortable(
      BandExtents{e.PMin + b, e.PMax + b, e.QMin + b, e.QMax + b, e.Finite + b}, count - b, lim, c,
      wasInside + b, kept, inside + b, changed + b);
}

RECTFIT_AVX2 int BlocksInBandAvx2(const BandExtents& e, int count, const BandLimits& lim,
                                  int* out) {
  const __m256d lo = _mm256_set1_pd(lim.Lo), hi = _mm256_set1_pd(lim.Hi);
  int found = 0;
  // There is no remainder loop: with a count of 6 the extents of blocks 0 to 7 are read. The
  // arrays must be readable up to the next multiple of four, and entries past count must test as
  // outside, or they would be listed like real blocks.
  for (int b = 0; b < count; b += 4) {
    const __m256d outside =
        _mm256_and_pd(ByteLanes(e.Finite + b),
                      _mm256_or_pd(_mm256_cmp_pd(_mm256_loadu_pd(e.PMax + b), lo, _CMP_LT_OQ),
                                   _mm256_cmp_pd(_mm256_loadu_pd(e.PMin + b), hi, _CMP_GT_OQ)));
    // Turns the mask of blocks outside into the mask of those inside. At b = 8, an outside mask of
    // 1001 in binary becomes 0110, and the loop lists 9 and then 10, clearing the lowest set bit
    // each time, so the list rises as in the portable form.
    auto inside = static_cast<unsigned>(_mm256_movemask_pd(outside)) ^ 0xFu;
    // Most steps meet none: a narrow band crosses few blocks.
    for (; inside != 0; inside &= inside - 1)
      out[found++] = b + std::countr_zero(inside);
  }
  return found;
}

using MarkFunction = void (*)(const BandExtents&, int, const BandLimits&, const LimitChange&,
                              const unsigned char*, bool, unsigned char*, unsigned char*);

/// The variant for each set of changed limits, indexed Lo + 2 Hi + 4 QLo + 8 QHi.
constexpr MarkFunction MarkVariants[16] = {
    MarkAvx2<false, false, false, false>, MarkAvx2<true, false, false, false>,
    MarkAvx2<false, true, false, false>,  MarkAvx2<true, true, false, false>,
    MarkAvx2<false, false, true, false>,  MarkAvx2<true, false, true, false>,
    MarkAvx2<false, true, true, false>,   MarkAvx2<true, true, true, false>,
    MarkAvx2<false, false, false, true>,  MarkAvx2<true, false, false, true>,
    MarkAvx2<false, true, false, true>,   MarkAvx2<true, true, false, true>,
    MarkAvx2<false, false, true, true>,   MarkAvx2<true, false, true, true>,
    MarkAvx2<false, true, true, true>,    MarkAvx2<true, true, true, true>};

RECTFIT_AVX2 void MarkChangedBlocksAvx2(const BandExtents& e, int count, const BandLimits& lim,
                                        const LimitChange& c, const unsigned char* wasInside,
                                        bool kept, unsigned char* inside, unsigned char* changed) {
  if (c.Unordered) {
    // Every block counts as touched: the portable loop says so as well.
    MarkChangedBlocksPortable(e, count, lim, c, wasInside, kept, inside, changed);
    return;
  }
  // With Lo and QLo changed the index is 1 + 4 = 5, the variant that tests just those two. The
  // order of MarkVariants has to follow these weights.
  const int variant = (c.Lo ? 1 : 0) | (c.Hi ? 2 : 0) | (c.QLo ? 4 : 0) | (c.QHi ? 8 : 0);
  MarkVariants[variant](e, count, lim, c, wasInside, kept, inside, changed);
}

#undef RECTFIT_AVX2
#undef RECTFIT_INLINE

// ---- Selection ----

struct KernelTable {
  // The two tables below fill these members by position, so a kernel added here needs its entry at
  // the same place in both.
  KernelSet Set;
  void (*Parts)(const BandInputs&, const BandLimits&, const PartJob*, int, double, double*,
                PartUnits*);
  bool (*Block)(const BandInputs&, PartShape, int, int, double, std::int64_t&, std::int64_t&,
                PartUnits*);
  bool (*Units)(const double*, int, double, std::int64_t&, std::int64_t&);
  void (*Lengths)(const double*, const double*, int, bool, double*, double*);
  void (*Area)(const double*, const double*, int, bool, double*);
  PointExtent (*Extent)(const double*, const double*, int);
  void (*Mark)(const BandExtents&, int, const BandLimits&, const LimitChange&, const unsigned char*,
               bool, unsigned char*, unsigned char*);
  int (*InBand)(const BandExtents&, int, const BandLimits&, int*);
};

constexpr KernelTable PortableTable{
    KernelSet::Portable,  BandPartTermUnitsPortable,     BlockUnitsPortable,
    RoundToUnitsPortable, PrepareSegmentLengthsPortable, AreaTermsPortable,
    ExtentOfPortable,     MarkChangedBlocksPortable,     BlocksInBandPortable};
constexpr KernelTable Avx2Table{KernelSet::Avx2,  BandPartTermUnitsAvx2,     BlockUnitsAvx2,
                                RoundToUnitsAvx2, PrepareSegmentLengthsAvx2, AreaTermsAvx2,
                                ExtentOfAvx2,     MarkChangedBlocksAvx2,     BlocksInBandAvx2};

bool HasAvx2() {
  // The processor is asked once; the answer cannot change while the program runs.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

KernelTable& Active() {
  // Made at the first call, so kernels also work when used while other files' static objects are
  // being built. The reference handed out is to the table itself, which lets SelectKernels replace
  // it.
  static KernelTable table = HasAvx2() ? Avx2Table : PortableTable;
  return table;
}

}  // namespace

void BandPartTermUnits(const BandInputs& in, const BandLimits& lim, const PartJob* jobs, int count,
                       double scale, double* terms, PartUnits* units) {
  // Looks the table up anew at each call, as the other public kernels do, so a selection takes
  // effect from the next call on.
  Active().Parts(in, lim, jobs, count, scale, terms, units);
}

bool BlockUnits(const BandInputs& in, PartShape shape, int first, int count, double scale,
                std::int64_t& low, std::int64_t& high, PartUnits* parts) {
  return Active().Block(in, shape, first, count, scale, low, high, parts);
}

bool RoundToUnits(const double* terms, int count, double scale, std::int64_t& low,
                  std::int64_t& high) {
  return Active().Units(terms, count, scale, low, high);
}

void PrepareSegmentLengths(const double* x, const double* y, int segments, bool signedTerms,
                           double* signedWidth, double* signedHeight) {
  Active().Lengths(x, y, segments, signedTerms, signedWidth, signedHeight);
}

void AreaTerms(const double* x, const double* y, int count, bool signedTerms, double* out) {
  Active().Area(x, y, count, signedTerms, out);
}

PointExtent ExtentOf(const double* x, const double* y, int count) {
  return Active().Extent(x, y, count);
}

// Compares limits by their bits, so 0.0 and -0.0 count as different and an unchanged NaN as equal;
// a NaN on either side sets the unordered flag instead, since no range can be formed from it. If
// QHi went from 9 to 8, the change carries the lesser, 8, and a block whose greatest Q is 7 is
// spared.
LimitChange ChangeBetween(const BandLimits& then, const BandLimits& now) {
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const bool unordered = std::isnan(then.Lo) || std::isnan(now.Lo) || std::isnan(then.Hi) ||
                         std::isnan(now.Hi) || std::isnan(then.QLo) || std::isnan(now.QLo) ||
                         std::isnan(then.QHi) || std::isnan(now.QHi);
  return LimitChange{bits(then.Lo) != bits(now.Lo),
                     bits(then.Hi) != bits(now.Hi),
                     bits(then.QLo) != bits(now.QLo),
                     bits(then.QHi) != bits(now.QHi),
                     std::min(then.Lo, now.Lo),
                     std::max(then.Lo, now.Lo),
                     std::min(then.Hi, now.Hi),
                     std::max(then.Hi, now.Hi),
                     std::max(then.QLo, now.QLo),
                     std::min(then.QHi, now.QHi),
                     unordered};
}

void MarkChangedBlocks(const BandExtents& e, int count, const BandLimits& lim,
                       const LimitChange& change, const unsigned char* wasInside, bool kept,
                       unsigned char* inside, unsigned char* changed) {
  Active().Mark(e, count, lim, change, wasInside, kept, inside, changed);
}

// Asks about a single block with the very test that the portable marking uses. It does not check
// whether the block is in the band at all; that remains with the caller.
bool ChangeTouches(const LimitChange& change, const BandExtents& e, int b) {
  return TouchesPortable(change, e.PMin[b], e.PMax[b], e.QMin[b], e.QMax[b], e.Finite[b] != 0);
}

// The array out should have room for count entries even if few blocks are expected, because the
// portable form writes ahead of what it has found.
int BlocksInBand(const BandExtents& e, int count, const BandLimits& lim, int* out) {
  return Active().InBand(e, count, lim, out);
}

KernelSet ActiveKernels() {
  return Active().Set;
}

// Refuses AVX2 on a processor without it and leaves the present choice in force. The table is
// replaced by a plain assignment with no lock, so no other thread may be running a kernel at that
// moment.
bool SelectKernels(KernelSet set) {
  if (set == KernelSet::Avx2 && !HasAvx2()) return false;
  Active() = set == KernelSet::Avx2 ? Avx2Table : PortableTable;
  return true;
}

}  // namespace rectfit
