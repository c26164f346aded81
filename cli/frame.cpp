/*
 * Carries a run in a turned frame between the command line and the results: it registers the angle
 * options, turns the input's points into the frame, and writes rectangles found there as corners
 * in the input's coordinates. Points go in through InputPoints and TurnedPoints; a box comes back
 * by having its shift added and its corners then turned, in that order. OrientationOutput searches
 * once, in its constructor, and its other methods only format the stored report.
 */
#include "cli/frame.h"

#include <CLI/CLI.hpp>

#include "cli/json.h"
#include "core/processors.h"
#include "core/realformat.h"
#include "rectfit/rectfit.h"

namespace rectfit {

namespace {

// Adds the shift back along the frame's own axes, so it must come before the corners are turned:
// with a shift of 3 in x, a box from 0 to 2 becomes one from 3 to 5, its size unchanged.
Box Unshifted(const Box& box, double x, double y) {
  return {box.XMin + x, box.XMax + x, box.YMin + y, box.YMax + y};
}

// Expects a box whose shift is already added back. The text is just "[" until the first corner is
// in, so a size above 1 means a separating comma is due.
std::string CornersJson(double degrees, const Box& unshifted) {
  std::string json = "[";
  for (const Point& v : CornersOf(unshifted, RotationOf(degrees)))
    json += (json.size() > 1 ? ", [" : "[") + JsonNumber(v.X) + ", " + JsonNumber(v.Y) + "]";
  return json + "]";
}

// A missing value gives an empty cell, not a zero, and the columns after it keep their places.
std::string Cell(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : std::string();
}

}  // namespace

void AddFrameOptions(CLI::App& app, FrameRequest& request, const std::string& runGroup,
                     const std::string& optimumGroup) {
  // Bound to a string, so that CLI11 does not parse the number itself and a locale's decimal comma
  // gets through.
  app.add_option("--angle", request.Angle,
                 "run in the frame turned by DEG degrees counter-clockwise: the contour's points "
                 "turned by -DEG about the origin, then read as a contour file's (rectangles are "
                 "also given as their corners in the input's coordinates)")
      ->type_name("DEG")
      ->group(runGroup);
  // The pointer is kept for the two options below, which CLI11 refuses without this one. The
  // exclusion looks --angle up by name, so that option must be added first.
  auto* orientation =
      app.add_option("--orientation", request.Orientation,
                     "best: with --optimum, search the angle whose best lattice rectangle has "
                     "the least exact type I error (180 angles in [0, 90) refined to 0.01 "
                     "degrees), then run at that angle; with --best, the best rectangle at all "
                     "over every angle, proven")
          ->type_name("best")
          ->check(CLI::IsMember({"best"}))
          ->excludes("--angle")
          ->group(optimumGroup);
  app.add_option("--orientation-table", request.Table,
                 "write every angle tried with its best rectangle's figures to this CSV file")
      ->type_name("CSV")
      ->needs(orientation)
      ->group(optimumGroup);
  app.add_option("--orientation-plot", request.Plot,
                 "draw the least exact type I error against the angle into a PNG file")
      ->type_name("PNG")
      ->needs(orientation)
      ->group(optimumGroup);
}

std::vector<Point> InputPoints(const ContourInput* input, const std::array<std::string, 3>& ellipse,
                               const NumberLocale& locale) {
  // A null input selects the ellipse; with a file, the three texts are not read at all.
  if (input != nullptr) return input->Points();
  // Each text is read in turn, as the main window reads its fields before it samples.
  const double a = TypedNumber(ellipse[0], locale);
  const double b = TypedNumber(ellipse[1], locale);
  const double n = TypedNumber(ellipse[2], locale);
  std::vector<Point> points;
  // The contour has a name so that it lives through the loop over its points.
  const Contour sampled = Contour::Ellipse(a, b, n);
  for (const Point& point : sampled.Points())
    points.push_back({point.X, point.Y});
  return points;
}

std::vector<Point> TurnedPoints(const std::vector<Point>& points, double degrees) {
  const Rotation rotation = RotationOf(degrees);
  std::vector<Point> turned;
  turned.reserve(points.size());
  for (const Point& point : points) {
    const Point v = IntoFrame({point.X, point.Y}, rotation);
    turned.push_back({v.X, v.Y});
  }
  return turned;
}

// At angle 0 the box already lies along the input's axes, so nothing is added. The text starts
// with a comma and therefore has to follow another member of an open JSON object.
std::string CornersMember(double degrees, const Box& box, const Shift& shift) {
  if (degrees == 0) return {};
  return ", \"corners\": " + CornersJson(degrees, Unshifted(box, shift.X, shift.Y));
}

std::string AngleMember(double degrees, const Box& box, const Shift& shift) {
  if (degrees == 0) return {};
  return ", \"angle\": " + JsonNumber(degrees) + CornersMember(degrees, box, shift);
}

// Unlike its neighbours it has no test for angle 0 and gives the corners there too.
std::string CornersText(double degrees, const Box& box, const Shift& shift) {
  std::string corners;
  for (const Point& v : CornersOf(Unshifted(box, shift.X, shift.Y), RotationOf(degrees)))
    corners += (corners.empty() ? "(" : " (") + JsonNumber(v.X) + ", " + JsonNumber(v.Y) + ")";
  return corners;
}

std::string AngleLines(double degrees, const Box& box, const Shift& shift, bool russian) {
  if (degrees == 0) return {};
  const std::string corners = CornersText(degrees, box, shift);
  return std::string(russian ? "Угол" : "Angle") + ": " + JsonNumber(degrees) + '\n' +
         (russian ? "Углы прямоугольника" : "Rectangle corners") + ": " + corners + '\n';
}

// The corners here are the contour's own vertices, not a rectangle's. A thread count of zero or
// less takes as many threads as UsableProcessors reports; the shape's constructor follows the same
// rule.
OrientationOutput::OrientationOutput(const std::vector<Point>& points, double step,
                                     double threshold, int threads) {
  std::vector<Point> corners;
  corners.reserve(points.size());
  for (const Point& point : points)
    corners.push_back({point.X, point.Y});
  OrientationOptions options;
  options.Optimum.Threads = threads > 0 ? threads : static_cast<int>(UsableProcessors());
  report_ = BestOrientation(corners, step, threshold, options);
}

OrientationOutput::OrientationOutput(const Shape& shape, double step, double threshold,
                                     int threads) {
  OrientationOptions options;
  options.Optimum.Threads = threads > 0 ? threads : static_cast<int>(UsableProcessors());
  report_ = BestOrientation(shape, step, threshold, options);
}

// Best is an index into Tried, not an angle. Since 0 may also be a real answer, code that must
// tell "none" apart tests Best itself, as JsonMember and PlainLine do.
double OrientationOutput::Angle() const {
  return report_.Best ? report_.Tried[*report_.Best].Degrees : 0;
}

std::string OrientationOutput::JsonMember() const {
  std::string json = ", \"orientation\": {\"angle\": ";
  json += report_.Best ? JsonNumber(Angle()) : "null";
  return json + ", \"angles_tried\": " + std::to_string(report_.Tried.size()) + "}";
}

std::string OrientationOutput::PlainLine(bool russian) const {
  const std::string angle = report_.Best ? JsonNumber(Angle()) : "—";
  return std::string(russian ? "Наилучший угол" : "Best orientation") + ": " + angle + " (" +
         std::to_string(report_.Tried.size()) + (russian ? " углов)" : " angles tried)") + '\n';
}

// Gives one row per angle tried, in the report's order, whether or not a rectangle was found
// there.
std::string OrientationOutput::TableCsv() const {
  std::string csv = "angle,exact_type1,exact_type2,left,right,bottom,top,x1,y1,x2,y2,x3,y3,x4,y4\n";
  for (const OrientationTry& tried : report_.Tried) {
    csv += JsonNumber(tried.Degrees);
    if (!tried.Best) {
      // The angle keeps its row with the remaining cells empty. A column added to the header needs
      // another comma here.
      csv += ",,,,,,,,,,,,,,\n";
      continue;
    }
    const LatticeRectangle& best = *tried.Best;
    const LatticeMoves& m = best.Moves;
    // The cells must follow the header's order: the two errors, the four moves, then x and y of
    // each corner.
    csv += ',' + Cell(best.Type1) + ',' + Cell(best.Type2) + ',' + std::to_string(m.I) + ',' +
           std::to_string(m.J) + ',' + std::to_string(m.K) + ',' + std::to_string(m.L);
    // The shift is taken from this try, because the tries each hold their own.
    for (const Point& v : CornersOf(Unshifted(best.Rectangle, tried.Shift.X, tried.Shift.Y),
                                    RotationOf(tried.Degrees)))
      csv += ',' + JsonNumber(v.X) + ',' + JsonNumber(v.Y);
    csv += '\n';
  }
  return csv;
}

// Angles and Type1 grow together, one entry per try, so the report's index of the best try is
// valid in both. An angle without a rectangle stays as an empty value; dropping it would move the
// later entries away from that index.
OrientationPlotData OrientationOutput::PlotData() const {
  OrientationPlotData data;
  for (const OrientationTry& tried : report_.Tried) {
    data.Angles.push_back(tried.Degrees);
    data.Type1.push_back(tried.Best ? std::optional<double>(tried.Best->Type1) : std::nullopt);
  }
  if (report_.Best) data.Answer = *report_.Best;
  return data;
}

}  // namespace rectfit
