// Fuzzes the best lattice rectangle: a small polygon (any order of its corners, so self-crossing
// ones too) and a lattice step decoded from the bytes. The optimum must agree with a brute force
// that takes the exact errors of every rectangle of the lattice: none where no rectangle is
// within the threshold (and none at all without a simple polygon), else one within the threshold
// whose type I error is the least within the figures' accuracy, with its own exact errors. The
// same on one thread and on several; and with the table bound by a hint, an answer as good. The
// lattice has at most 12 places per edge and the polygon at most 12 corners, so each input takes a
// few milliseconds and little memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"

namespace {

void Require(bool condition, const char* what) {
  rectfit::fuzzing::Require(condition, "optimum_fuzz", what);
}

using rectfit::fuzzing::Bytes;

constexpr int MostCorners = 12;
constexpr int MostPlaces = 12;

/// The least exact type I error over the lattice's rectangles whose exact type II error is
/// within the threshold lowered (Strict) or raised (Loose) by the margin.
struct BruteForce {
  std::optional<double> Strict, Loose;
};

BruteForce BruteForceBest(const std::optional<rectfit::ContourPolygon>& polygon,
                          const rectfit::Lattice& lattice, double threshold, double margin) {
  BruteForce best;
  auto lower = [](std::optional<double>& to, double value) {
    if (!to || value < *to) to = value;
  };
  for (std::int64_t i = 0; i < lattice.LeftCount(); ++i) {
    for (std::int64_t j = 0; j < lattice.RightCount(); ++j) {
      for (std::int64_t k = 0; k < lattice.BottomCount(); ++k) {
        for (std::int64_t l = 0; l < lattice.TopCount(); ++l) {
          const rectfit::Box box{lattice.Left(i), lattice.Right(j), lattice.Bottom(k),
                                 lattice.Top(l)};
          if (!(box.XMin < box.XMax && box.YMin < box.YMax)) continue;
          const rectfit::ExactErrors e = rectfit::ExactErrorsOf(polygon, box);
          if (!e.Type1 || !e.Type2) continue;
          if (*e.Type2 <= threshold - margin) lower(best.Strict, *e.Type1);
          if (*e.Type2 <= threshold + margin) lower(best.Loose, *e.Type1);
        }
      }
    }
  }
  return best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  const int corners = 3 + bytes.Byte() % (MostCorners - 2);
  const int threads = 2 + bytes.Byte() % 3;
  // Coordinates in 1/16 from −128 to 128: lattice lines fall on corners and between them.
  std::vector<rectfit::Point> points;
  for (int c = 0; c < corners; ++c) {
    const double x = bytes.Int16() / 256.0;
    const double y = bytes.Int16() / 256.0;
    points.push_back({x, y});
  }
  rectfit::Box start{points[0].X, points[0].X, points[0].Y, points[0].Y};
  for (const rectfit::Point& p : points) {
    start.XMin = std::min(start.XMin, p.X);
    start.XMax = std::max(start.XMax, p.X);
    start.YMin = std::min(start.YMin, p.Y);
    start.YMax = std::max(start.YMax, p.Y);
  }
  const double width = start.XMax - start.XMin, height = start.YMax - start.YMin;
  if (!(width > 0 && height > 0)) return 0;
  // At most MostPlaces places on each edge of the longer side, fewer on the other.
  const int places = 1 + bytes.Byte() % MostPlaces;
  const double stretch = 1 + bytes.Byte() / 256.0;
  const double step = std::max(width, height) / places * stretch;
  const double threshold = bytes.Byte() / 255.0 * 0.7 - 0.05;

  const auto polygon = rectfit::MakeContourPolygon(points);
  const rectfit::Lattice lattice(start, step);
  Require(lattice.LeftCount() <= MostPlaces + 1 && lattice.BottomCount() <= MostPlaces + 1,
          "the lattice is larger than its step allows");
  rectfit::OptimumOptions one;
  one.Threads = 1;
  rectfit::OptimumOptions many;
  many.Threads = threads;
  const rectfit::OptimumReport alone =
      rectfit::FindOptima(polygon, start, step, {threshold}, {}, one);
  const rectfit::OptimumReport shared =
      rectfit::FindOptima(polygon, start, step, {threshold}, {}, many);
  const std::optional<rectfit::LatticeRectangle>& found = alone.Best[0];
  Require(found.has_value() == shared.Best[0].has_value(), "threads change whether one is found");
  if (!polygon) {
    Require(!found, "an optimum without a simple polygon");
    return 0;
  }
  // The figures' accuracy: a few roundings of the areas, relative to the smallest area a ratio
  // can have below it (the contour's, a lattice cell's).
  const double cell = std::min(step, width) * std::min(step, height);
  const double margin = 1e-9 * (1 + width * height / std::min(polygon->Area, cell));
  const BruteForce expected = BruteForceBest(polygon, lattice, threshold, margin);
  if (!expected.Loose) {
    Require(!found, "an optimum where no rectangle is within the threshold");
    return 0;
  }
  if (expected.Strict) Require(found.has_value(), "no optimum where a rectangle is within");
  if (!found) return 0;
  Require(shared.Best[0]->Moves == found->Moves, "threads change the optimum");
  // A rectangle whose type II error is the threshold's up to rounding goes by its computed
  // figure, which two tables of other extents may round either way: so the answer of a table
  // bound by a hint is checked as the first one is, not for being the same.
  auto check = [&](const rectfit::LatticeRectangle& best) {
    Require(best.Type1 >= *expected.Loose - margin, "an optimum better than every rectangle");
    if (expected.Strict) Require(best.Type1 <= *expected.Strict + margin, "not the least type I");
    Require(best.Type2 <= threshold, "the optimum is beyond the threshold");
    const rectfit::Box& box = best.Rectangle;
    Require(box == rectfit::Box{lattice.Left(best.Moves.I), lattice.Right(best.Moves.J),
                                lattice.Bottom(best.Moves.K), lattice.Top(best.Moves.L)},
            "the rectangle is not its moves'");
    const rectfit::ExactErrors own = rectfit::ExactErrorsOf(polygon, box);
    Require(own.Type1 && std::fabs(*own.Type1 - best.Type1) <= margin, "type I is not its own");
    Require(own.Type2 && std::fabs(*own.Type2 - best.Type2) <= margin, "type II is not its own");
  };
  check(*found);

  // Its own rectangle as the hint, the table bound by it.
  rectfit::OptimumOptions bounded = many;
  bounded.WholeTableBytes = 0;
  const rectfit::OptimumReport tight =
      rectfit::FindOptima(polygon, start, step, {threshold}, {found->Rectangle}, bounded);
  Require(tight.Best[0].has_value(), "the hint loses the optimum");
  check(*tight.Best[0]);
  return 0;
}
