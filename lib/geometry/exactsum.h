#pragma once

// Sums of doubles that keep their rounding errors, shared by the simplicity test's exact
// predicates and the exact areas inside a rectangle.

namespace rectfit {

struct TwoTerm {
  double Hi;
  double Lo;
};

/// a + b as the rounded sum and its exact rounding error.
inline TwoTerm TwoSum(double a, double b) {
  const double sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  return {sum, (a - aVirtual) + (b - bVirtual)};
}

/// A sum that carries its rounding errors along (compensated summation), so that thousands of
/// edge terms add up to within a few roundings of the exact sum.
class CompensatedSum {
 public:
  void Add(double value) {
    const TwoTerm sum = TwoSum(sum_, value);
    sum_ = sum.Hi;
    error_ += sum.Lo;
  }
  void Add(const CompensatedSum& other) {
    Add(other.sum_);
    error_ += other.error_;
  }
  void Subtract(const CompensatedSum& other) {
    Add(-other.sum_);
    error_ -= other.error_;
  }
  double Value() const { return sum_ + error_; }

 private:
  double sum_ = 0;
  double error_ = 0;
};

}  // namespace rectfit
