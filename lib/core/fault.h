#pragma once

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rectfit {

/// An error of the system: carries the system's own message, without the full stop that the
/// error box adds (see DisplayText). Raised where it arises, caught once per handler.
class Fault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A lattice too fine for the optimum's limits. The message names the step to make coarser
/// neutrally ("…; choose a coarser lattice step, such as 0.02"); each front end names its own
/// control with Naming.
class LatticeStepFault : public Fault {
 public:
  /// `problem` is what went wrong; `suggested` a coarser step's text to try, empty when none.
  LatticeStepFault(std::string problem, std::string suggested);
  const std::string& Problem() const { return problem_; }
  const std::string& Suggested() const { return suggested_; }
  /// The message with `control` as what to make coarser ("--optimum-step").
  std::string Naming(std::string_view control) const;

 private:
  std::string problem_, suggested_;
};

/// How the neutral message names the step to make coarser.
inline constexpr std::string_view LatticeStepName = "lattice step";

inline constexpr std::string_view DivisionByZeroText = "Floating point division by zero";
inline constexpr std::string_view InvalidOperationText = "Invalid floating point operation";
inline constexpr std::string_view OverflowText = "Floating point overflow";
inline constexpr std::string_view TooManyPointsText = "Too many contour points (more than 100000).";
inline constexpr std::string_view TooManyMovesText = "Too many moves (more than 10000).";

inline constexpr std::string_view OutOfMemoryText = "Out of memory";

/// The text as the error box shows it: a full stop is added when it ends in a letter or digit.
std::string DisplayText(std::string_view message);

/// The message of an error that ended a handler: the fault's own, "Out of memory" when memory
/// ran out, what() for anything else.
std::string ErrorMessage(const std::exception& error);

[[noreturn]] void RaiseFault(std::string_view message);

/// The system's message followed by what a person needs to act on it, where its cause is known
/// for certain: "Too many moves (more than 10000). The step must be above 0."
std::string WithHint(std::string_view message, std::string_view hint);

/// Reals never become infinite or NaN: every operation that would produce one is a fault.
/// These helpers make the faults explicit where the arithmetic can raise them.

/// The value when it is finite; an infinite one (the result of finite operands) is an overflow,
/// a NaN an invalid operation.
inline double FiniteOrFault(double value) {
  if (std::isinf(value)) RaiseFault(OverflowText);
  if (std::isnan(value)) RaiseFault(InvalidOperationText);
  return value;
}

/// An extended-precision value rounded to double, finite likewise.
inline double FiniteOrFault(long double value) {
  if (std::isnan(value)) RaiseFault(InvalidOperationText);
  return FiniteOrFault(static_cast<double>(value));
}

/// numerator / divisor with the faults of division: 0/0 is invalid, x/0 divides by zero.
inline double Divide(double numerator, double divisor) {
  if (divisor == 0) RaiseFault(numerator == 0 ? InvalidOperationText : DivisionByZeroText);
  return FiniteOrFault(numerator / divisor);
}

}  // namespace rectfit
