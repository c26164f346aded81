#pragma once

#include <bit>
#include <cstdint>

namespace rectfit {

// Whole units. Let a running sum s lie in the binade [2^e, 2^(e+1)) (or its negative), where
// the doubles are the multiples of the unit u = 2^(e-52). For a term t whose t/u is not halfway
// between two integers, let r be t/u rounded to the nearest integer. If s + r·u lies at least
// one unit inside the binade, s + t lies within half a unit of it and inside the binade, so its
// nearest double, which the addition returns, is s + r·u. By induction a sequence of such terms
// adds exactly the sum of its r, as long as every partial sum stays one unit inside the binade;
// and the r, being integers, can be added in any order. So the sum in units of a sequence of
// terms, with bounds on its partial sums, stands for the sequence at any running sum of that
// binade that stays inside it.

/// Terms rounded to the units of one binade: Low and High bound every partial sum of the
/// rounded terms (they are the sums of the negative and of the positive ones), in units.
struct BinadeUnits {
  int Binade = 0;  // biased exponent of the running sum; 0: no sum in units
  std::int64_t Low = 0;
  std::int64_t High = 0;
};

/// A running sum as sign, binade and significand (the multiple of its binade's unit).
struct SumInUnits {
  int Binade;
  bool Negative;
  std::int64_t Significand;
};

inline constexpr std::uint64_t SignBit = 1ULL << 63;
inline constexpr std::uint64_t FractionMask = (1ULL << 52) - 1;
inline constexpr std::int64_t HiddenBit = 1LL << 52;
/// Significands allowed at every partial sum of terms in units: one unit inside the binade.
inline constexpr std::int64_t LowestSignificand = HiddenBit + 1;
inline constexpr std::int64_t HighestSignificand = 2 * HiddenBit - 1;
/// Binades (biased exponents) in which units are used: far from underflow and overflow, so that
/// scaling a term by 1/u is exact.
inline constexpr int LowestUnitBinade = 64;
inline constexpr int HighestUnitBinade = 1980;

inline SumInUnits InUnits(double sum) {
  const auto bits = std::bit_cast<std::uint64_t>(sum);
  return SumInUnits{static_cast<int>((bits >> 52) & 0x7FF), (bits & SignBit) != 0,
                    static_cast<std::int64_t>(bits & FractionMask) | HiddenBit};
}

inline double FromUnits(const SumInUnits& sum) {
  const std::uint64_t bits = (sum.Negative ? SignBit : 0) |
                             (static_cast<std::uint64_t>(sum.Binade) << 52) |
                             (static_cast<std::uint64_t>(sum.Significand) & FractionMask);
  return std::bit_cast<double>(bits);
}

inline bool UnitsUsable(int binade) {
  return binade >= LowestUnitBinade && binade <= HighestUnitBinade;
}

/// 1/u of a usable binade: 2^(1075 - binade).
inline double UnitScale(int binade) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(2098 - binade) << 52);
}

/// Whether every partial sum of terms whose partial sums in units lie in [low, high] stays one
/// unit inside the binade, from sum on.
inline bool UnitsFit(const SumInUnits& sum, std::int64_t low, std::int64_t high) {
  const std::int64_t a = sum.Significand;
  return sum.Negative ? (a - high >= LowestSignificand && a - low <= HighestSignificand)
                      : (a + low >= LowestSignificand && a + high <= HighestSignificand);
}

/// Adds low + high units when every partial sum stays one unit inside the binade.
inline bool AddUnits(SumInUnits& sum, std::int64_t low, std::int64_t high) {
  if (!UnitsFit(sum, low, high)) return false;
  const std::int64_t a = sum.Significand;
  sum.Significand = sum.Negative ? a - (low + high) : a + (low + high);
  return true;
}

/// Adds terms in units when sum lies in their binade and every partial sum stays inside; false
/// (sum unchanged) otherwise.
inline bool AddBinadeUnits(double& sum, const BinadeUnits& terms) {
  SumInUnits units = InUnits(sum);
  if (terms.Binade == 0 || units.Binade != terms.Binade) return false;
  if (!AddUnits(units, terms.Low, terms.High)) return false;
  sum = FromUnits(units);
  return true;
}

// ---- What the sums in units rest on ----
//
// The kernels (kernels.h) round terms to units PartTerms at a time: q = t·(1/u), then
// r = (q + RoundingShift) - RoundingShift, and they refuse the terms unless every |r| is at
// most UnitLimit and no |q - r| is 1/2. The band sums take the segments in blocks of
// SegmentBlock and parts of PartTerms. Each condition the sums rely on is a static_assert here.

/// Terms rounded to units at a time: a part of a block of segments, a step of AddInOrder.
inline constexpr int PartTerms = 32;
/// Consecutive segments that the band sums take as one block.
inline constexpr int SegmentBlock = 256;
inline constexpr int PartsPerBlock = SegmentBlock / PartTerms;
/// The largest rounded term taken, in units.
inline constexpr double UnitLimit = 0x1p47;
/// 1.5·2^52: adding and subtracting it rounds to an integer.
inline constexpr double RoundingShift = 0x1.8p52;
/// Every integer of this magnitude or less is a double.
inline constexpr double ExactIntegers = 0x1p53;
/// Terms that StartRun computes at a time for the contour area.
inline constexpr int AreaTermsPerPass = 256;
/// Terms that the segment cache has room for (SegmentCache::Terms).
inline constexpr int TermsRoom = 256;

// 1. The shift rounds: for |q| < 2^51, q + RoundingShift lies in [2^52, 2^53), where the
// doubles are the integers, so the addition rounds q to the nearest one (ties, which go to
// even, are refused anyway) and the subtraction is exact. A larger |q| may round otherwise, but
// its r is then beyond UnitLimit, and the term is refused.
static_assert(RoundingShift - 0x1p51 == ExactIntegers / 2 &&
              RoundingShift + 0x1p51 == ExactIntegers);
static_assert(UnitLimit + 1 < 0x1p51);
// 2. The sums of the rounded terms are exact: the r of up to PartTerms terms, and their
// magnitudes, sum in any order and any grouping to integers of at most PartTerms·UnitLimit, and
// sum ± magnitudes, twice the sums of the positive and of the negative units, to at most twice
// that; all are doubles exactly, and so are the halves.
static_assert(2 * PartTerms * UnitLimit <= ExactIntegers);
// 3. A block is whole parts: parts b·PartsPerBlock to (b + 1)·PartsPerBlock - 1 hold exactly
// the segments of block b, so summing a block part by part, or rounding it PartTerms terms at a
// time from its first segment, takes the same terms in the same groups.
static_assert(SegmentBlock % PartTerms == 0);
// 4. Units fit in std::int64_t: the units of a block (at most SegmentBlock·UnitLimit), added to
// a significand or to a count of units kept below 2^53, stay far from 2^63.
static_assert(SegmentBlock * UnitLimit + ExactIntegers <= 0x1p62);
// 5. The segment cache's room for terms holds a block's parts, PartTerms per slot, and the
// contour area's terms of one pass.
static_assert(PartsPerBlock * PartTerms <= TermsRoom && AreaTermsPerPass <= TermsRoom);
// 6. 1/u is a normal double in every binade where units are used, and those binades hold finite
// normal numbers only: binade 0 holds the zeros and subnormals, which have no hidden bit, and
// binade 2047 the infinities and NaNs, whose bits units would change. Within these limits the
// argument holds in every binade; the constants keep a margin from them.
static_assert(2098 - HighestUnitBinade >= 1 && 2098 - LowestUnitBinade <= 2046);
static_assert(LowestUnitBinade > 0 && HighestUnitBinade < 2047);

/// Adds terms[0..count) to sum one after the other, in this order, and returns the result: bit
/// for bit what the sequence of double additions gives. Each PartTerms terms go as whole units
/// where they can, the others term by term.
double AddInOrder(double sum, const double* terms, int count);

}  // namespace rectfit
