#include "checks/runhints.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/fault.h"
#include "engine/engine.h"

namespace rectfit {

namespace {

bool IsArithmeticFault(std::string_view message) {
  return message == InvalidOperationText || message == DivisionByZeroText ||
         message == OverflowText;
}

/// Areas below this lose digits in the subnormal doubles as soon as a candidate shrinks them.
constexpr double SubnormalAreas =
    std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();

/// Whether the same run succeeds on the contour scaled by a power of two to a size near 1 (with
/// its step), which changes no digit of the coordinates: then only the size made it fail.
bool RunsWhenScaledUp(const EngineState& state, ContourKind kind, double width, double height) {
  const int exponent = -std::ilogb(std::fmax(width, height));
  const auto up = [exponent](double value) { return std::ldexp(value, exponent); };
  const auto scaled = std::make_unique<EngineState>(state);
  EngineState& s = *scaled;
  for (int i = 1; i <= s.PointCount; ++i) {
    s.PointX[i] = up(s.PointX[i]);
    s.PointY[i] = up(s.PointY[i]);
  }
  s.Step = up(s.Step);
  s.BoxXMin = s.DataXMin = up(s.DataXMin);
  s.BoxXMax = s.DataXMax = up(s.DataXMax);
  s.BoxYMin = s.DataYMin = up(s.DataYMin);
  s.BoxYMax = s.DataYMax = up(s.DataYMax);
  try {
    RunCounters counters{kind};
    RunContext run = CalculateRun(counters);
    StartRun(s, run);
    IterateMoves(s, run);
    ShowResults(s, run);
  } catch (const Fault&) {
    return false;
  }
  return true;
}

/// The bounding rectangle stands, its area is down where the doubles lose digits, and the same
/// contour a power of two larger runs.
bool TooSmallToMeasure(const EngineState& state, ContourKind kind) {
  const double width = state.DataXMax - state.DataXMin;
  const double height = state.DataYMax - state.DataYMin;
  return width > 0 && height > 0 && width * height < SubnormalAreas &&
         RunsWhenScaledUp(state, kind, width, height);
}

}  // namespace

std::string RunFaultMessage(std::string_view message, const EngineState& state, ContourKind kind) {
  if (message == TooManyMovesText && !(state.Step > 0))
    return WithHint(message, StepNotAboveZeroHint);
  if (!IsArithmeticFault(message)) return std::string(message);
  if (kind == ContourKind::Points && state.PointCount == 0)
    return WithHint(message, FileWithoutPointsHint);
  if (TooSmallToMeasure(state, kind)) return WithHint(message, ContourTooSmallHint);
  return std::string(message);
}

}  // namespace rectfit
