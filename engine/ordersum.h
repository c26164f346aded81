#pragma once

#include <bit>
#include <cstdint>

namespace rectfit {

// Whole units. Let a running sum s lie in the binade [2^e, 2^(e+1)) (or its negative), where
// the doubles are the multiples of the unit u = 2^(e-52). For a term t whose t/u is not halfway
// between two integers, let r be t/u rounded to the nearest integer. If s + r·u lies at least
// one unit inside the binade, s + t lies within half a unit of it and inside the binade, so its
// nearest double, which the addition returns, is s + r·u. By induction a run of such terms adds
// exactly the sum of its r, as long as every partial sum stays one unit inside the binade; and
// the r, being integers, can be added in any order. So a run's sum in units, with bounds on its
// partial sums, stands for the run at any running sum of that binade that stays inside it.

/// A run of terms rounded to the units of one binade: Low and High bound every partial sum of
/// the rounded terms (they are the sums of the negative and of the positive ones), in units.
struct BinadeRun {
  int Binade = 0;  // biased exponent of the running sum; 0: no run in units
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
/// Significands allowed at every partial sum of a run: one unit inside the binade.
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

/// Adds a run of low + high units when every partial sum stays one unit inside the binade.
inline bool AddUnits(SumInUnits& sum, std::int64_t low, std::int64_t high) {
  const std::int64_t a = sum.Significand;
  const bool inside = sum.Negative
                          ? (a - high >= LowestSignificand && a - low <= HighestSignificand)
                          : (a + low >= LowestSignificand && a + high <= HighestSignificand);
  if (!inside) return false;
  sum.Significand = sum.Negative ? a - (low + high) : a + (low + high);
  return true;
}

/// Adds a run when sum lies in its binade and every partial sum stays inside; false (sum
/// unchanged) otherwise.
inline bool AddBinadeRun(double& sum, const BinadeRun& run) {
  SumInUnits units = InUnits(sum);
  if (run.Binade == 0 || units.Binade != run.Binade) return false;
  if (!AddUnits(units, run.Low, run.High)) return false;
  sum = FromUnits(units);
  return true;
}

/// Adds terms[0..count) to sum one after the other, in this order, and returns the result: bit
/// for bit what the sequence of double additions gives. Runs of 32 terms go as whole units
/// where they can, the others term by term.
double AddInOrder(double sum, const double* terms, int count);

}  // namespace rectfit
