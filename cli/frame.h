#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/input.h"
#include "cli/results.h"
#include "core/orientationdata.h"
#include "geometry/box.h"
#include "geometry/optimum.h"
#include "geometry/orientation.h"
#include "geometry/turnedrectangle.h"

namespace CLI {
class App;
}

namespace rectfit {

/// What rectfit-cli is asked about the frame: --angle, --orientation and their outputs.
struct FrameRequest {
  std::string Angle;        // --angle, in the locale's separator
  std::string Orientation;  // --orientation: "best" or empty
  std::string Table;        // --orientation-table CSV
  std::string Plot;         // --orientation-plot PNG
  bool Best() const { return Orientation == "best"; }
};

/// Adds --angle, --orientation, --orientation-table and --orientation-plot to `app`.
void AddFrameOptions(CLI::App& app, FrameRequest& request, const std::string& runGroup,
                     const std::string& optimumGroup);

/// The contour's points as the run would read them, before any shift: the file's (`input`,
/// already made ready) or the ellipse sampled from the texts of a, b and n, read in `locale`.
std::vector<Point> InputPoints(const ContourInput* input, const std::array<std::string, 3>& ellipse,
                               const NumberLocale& locale);

/// `points` turned into the frame of `degrees`.
std::vector<Point> TurnedPoints(const std::vector<Point>& points, double degrees);

/// ", \"angle\": A, \"corners\": [[x, y], ...]" of the run's final rectangle (a box of the frame
/// after `shift`), or nothing at angle 0.
std::string AngleMember(double degrees, const Box& box, const Shift& shift);
/// ", \"corners\": [...]" of a box of the frame after `shift`, or nothing at angle 0.
std::string CornersMember(double degrees, const Box& box, const Shift& shift);
/// The corners of a box of the frame after `shift`, in the input's coordinates: "(x, y) ...".
std::string CornersText(double degrees, const Box& box, const Shift& shift);
/// The plain results' lines of the angle and the final rectangle's corners, or nothing at 0.
std::string AngleLines(double degrees, const Box& box, const Shift& shift, bool russian);

/// The best orientation of a contour's points, as --orientation best searches it.
class OrientationOutput {
 public:
  OrientationOutput(const std::vector<Point>& points, double step, double threshold, int threads);
  /// The best orientation of a valid shape, turned whole.
  OrientationOutput(const Shape& shape, double step, double threshold, int threads);
  /// The answer's angle, 0 when no angle has a rectangle within the threshold.
  double Angle() const;
  /// ", \"orientation\": {...}" for the JSON object.
  std::string JsonMember() const;
  /// The plain output's line.
  std::string PlainLine(bool russian) const;
  /// Every angle tried with its best figures and corners.
  std::string TableCsv() const;
  /// What the orientation plot shows: least type I error against the angle, the answer marked.
  OrientationPlotData PlotData() const;

 private:
  OrientationReport report_;
};

}  // namespace rectfit
