#include "checks/runhints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/fault.h"
#include "engine/runengine.h"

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
bool RunsWhenScaledUp(const EngineInputs& given, const EngineMemory& memory, double width,
                      double height) {
  const int exponent = -std::ilogb(std::fmax(width, height));
  const auto up = [exponent](double value) { return std::ldexp(value, exponent); };
  std::vector<double> xs(given.X.size()), ys(given.Y.size());
  std::transform(given.X.begin(), given.X.end(), xs.begin(), up);
  std::transform(given.Y.begin(), given.Y.end(), ys.begin(), up);
  EngineInputs in = given;
  in.X = xs;
  in.Y = ys;
  in.Start =
      Box{up(given.Start.XMin), up(given.Start.XMax), up(given.Start.YMin), up(given.Start.YMax)};
  in.Step = up(given.Step);
  in.Holder = nullptr;
  // The same run on what the failed one left, as the engine's memory was then.
  EngineMemory scaled = memory;
  try {
    RunEngine(in, scaled);
  } catch (const Fault&) {
    return false;
  }
  return true;
}

/// The bounding rectangle stands, its area is down where the doubles lose digits, and the same
/// contour a power of two larger runs.
bool TooSmallToMeasure(const EngineInputs& in, const EngineMemory& memory) {
  const double width = in.Start.XMax - in.Start.XMin;
  const double height = in.Start.YMax - in.Start.YMin;
  return width > 0 && height > 0 && width * height < SubnormalAreas &&
         RunsWhenScaledUp(in, memory, width, height);
}

}  // namespace

std::string RunFaultMessage(std::string_view message, const EngineInputs& in,
                            const EngineMemory& memory) {
  if (message == TooManyMovesText && !(in.Step > 0)) return WithHint(message, StepNotAboveZeroHint);
  if (!IsArithmeticFault(message)) return std::string(message);
  if (in.SourceKind == ContourKind::Points && in.X.empty())
    return WithHint(message, FileWithoutPointsHint);
  if (TooSmallToMeasure(in, memory)) return WithHint(message, ContourTooSmallHint);
  return std::string(message);
}

}  // namespace rectfit
