#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/numberlocale.h"
#include "core/point.h"

namespace rectfit {

/// What rectfit-cli --each-feature is asked: a GeoJSON layer's features, each run as one item of
/// a batch.
struct FeatureRequest {
  std::string File;
  std::string Step, Threshold;  // as typed, in the locale's separator
  std::optional<double> Lines;  // --lines: each feature's step from its bounding box
  std::optional<std::size_t> Part;
  bool ShiftToAxes = false;
  bool Densify = false;     // --densify
  bool Optimum = false;     // --optimum: the whole shape's best rectangle
  std::string OptimumStep;  // --optimum-step, empty: the run's step
  bool BestAngle = false;   // --orientation best
  int Threads = 0;          // --threads of each optimum
  bool Best = false;        // --best: the whole shape's best rectangle at all
  std::string Tolerance;    // --tolerance, in the locale's separator; empty: the default
  std::string GeojsonOut;   // --geojson-out, empty: none
  int Jobs = 1;
  bool Strict = false;
};

/// The best rectangle of a whole shape on the lattice of `step` (at its best angle with
/// `bestAngle`), found with no greedy run: the JSON member ", \"optimum\": ..." and the plain
/// output's lines.
struct ShapeOptimumText {
  std::string JsonMember, PlainLines;
};
ShapeOptimumText ShapeOptimum(const Shape& shape, double threshold, double step, bool bestAngle,
                              int threads, const NumberLocale& locale);

/// Runs every feature of the layer in order, on request.Jobs threads: one JSON line a feature on
/// `out` (its index as "feature", its "id" when it has one, the greedy's figures or its fault,
/// with --optimum the best rectangle and with --best the best at all, found even where the greedy
/// failed), faults on `err`, and with --geojson-out a FeatureCollection of the rectangles (the
/// best at all with --best, else the optimum with --optimum) with the input's properties and crs.
/// Exit code 1 when a feature failed, 3 with --strict when one warned, else 0.
int RunFeatures(const NumberLocale& locale, const FeatureRequest& request, std::ostream& out,
                std::ostream& err);

}  // namespace rectfit
