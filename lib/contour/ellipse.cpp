#include "contour/ellipse.h"

#include <algorithm>
#include <cmath>

#include "core/fault.h"

namespace rectfit {

namespace {

// The sampling's arithmetic follows the x87 extended format (64-bit significand): the point
// count depends on how the running x rounds, so plain doubles would sample differently.
using Extended = long double;
static_assert(sizeof(Extended) > sizeof(double), "the sampling needs an extended floating type");

Extended DivideExtended(Extended numerator, Extended divisor) {
  if (divisor == 0) RaiseFault(numerator == 0 ? InvalidOperationText : DivisionByZeroText);
  return numerator / divisor;
}

Extended SquareRoot(Extended value) {
  if (value < 0) RaiseFault(InvalidOperationText);
  return std::sqrt(value);
}

/// Where the sampled points go: the contour's arrays, grown as the points come (a contour made
/// with room for them all never grows), with the fault of a point beyond the capacity. One
/// comparison per point, as the capacity's check alone was.
class PointSink {
 public:
  explicit PointSink(ContourPoints& state) : state_(state) { Refresh(); }

  void Store(int k, double x, double y) {
    if (static_cast<std::size_t>(k) >= room_) MakeRoom(k);
    x_[k] = x;
    y_[k] = y;
  }

 private:
  void Refresh() {
    room_ = state_.PointX.size();
    x_ = state_.PointX.data();
    y_ = state_.PointY.data();
  }
  void MakeRoom(int k) {
    if (k > MaxPoints) RaiseFault(TooManyPointsText);
    state_.MakeRoomForPoint(k);
    Refresh();
  }

  ContourPoints& state_;
  std::size_t room_ = 0;
  double* x_ = nullptr;
  double* y_ = nullptr;
};

/// Where the sampled points go for a contour of its own: a vector of points, reserved for the
/// count expected, with the same fault beyond the capacity.
class VectorSink {
 public:
  VectorSink(std::vector<Point>& points, int expected) : points_(points) {
    points_.clear();
    points_.reserve(static_cast<std::size_t>(std::max(expected, 0)));
  }

  void Store(int k, double x, double y) {
    if (k > MaxPoints) RaiseFault(TooManyPointsText);
    points_.push_back({x, y});
  }

 private:
  std::vector<Point>& points_;
};

/// sqrt(a·a − xi·xi), the half-chord at xi before it is scaled by b / a.
Extended HalfChord(double a, double xi) {
  return SquareRoot(Extended{a} * Extended{a} - Extended{xi} * Extended{xi});
}

void SetXExtremes(LoadedContour& state, double a) {
  state.DataXMax = a;
  state.DataXMin = -state.DataXMax;
}

void SetYExtremesAndRectangle(LoadedContour& state, double b) {
  state.DataYMax = b;
  state.DataYMin = -state.DataYMax;
  state.BoxXMax = state.DataXMax;
  state.BoxXMin = state.DataXMin;
  state.BoxYMax = state.DataYMax;
  state.BoxYMin = state.DataYMin;
}

/// 2a / n, the step of x, worked out when first asked for: after the first point, so that a
/// fault of that point comes before a fault of the step, as when each step divided afresh.
class XStep {
 public:
  XStep(double a, double n) : a_(a), n_(n) {}
  Extended operator()() {
    if (!known_) {
      step_ = DivideExtended(2 * Extended{a_}, n_);
      known_ = true;
    }
    return step_;
  }

 private:
  double a_, n_;
  Extended step_ = 0;
  bool known_ = false;
};

/// The points of the ellipse into `points` (a sink), from point 1 on; `k` ends one past the last.
template <class Sink>
void SampleInto(Sink& points, double a, double b, double n, int& k) {
  XStep step(a, n);
  k = 1;
  double x = -a;
  while (x <= a) {
    const double xi = x;
    const double y = FiniteOrFault(DivideExtended(HalfChord(a, xi) * b, a));
    points.Store(k, xi, y);
    ++k;
    x = FiniteOrFault(x + step());
  }

  x = a;
  while (-a <= x) {
    const double xi = x;
    // The root is negated before it is scaled, so a zero root gives -0.0.
    const double y = FiniteOrFault(DivideExtended(-HalfChord(a, xi) * b, a));
    points.Store(k, xi, y);
    ++k;
    x = FiniteOrFault(x - step());
  }
}

void SamplePoints(LoadedContour& state, double a, double b, double n, int& k) {
  PointSink sink(state);
  SampleInto(sink, a, b, n, k);
  state.PointCount = k - 1;
}

}  // namespace

void GenerateEllipse(LoadedContour& state, const FormInputs& form, int& k) {
  // Each field is read where its value is first needed, so that a field that does not convert
  // leaves what the ones before it set, as the window's run does.
  const double a = form.FieldValue(SemiAxisAEdit);
  SetXExtremes(state, a);
  const double b = form.FieldValue(SemiAxisBEdit);
  SetYExtremesAndRectangle(state, b);
  k = 1;
  const double n = form.FieldValue(PointsEdit);
  SamplePoints(state, a, b, n, k);
}

void SampleEllipse(LoadedContour& state, double a, double b, double n, int& k) {
  SetXExtremes(state, a);
  SetYExtremesAndRectangle(state, b);
  SamplePoints(state, a, b, n, k);
}

std::vector<Point> SampleEllipsePoints(double a, double b, double n, int expected) {
  std::vector<Point> points;
  VectorSink sink(points, expected);
  int k = 1;
  SampleInto(sink, a, b, n, k);
  return points;
}

}  // namespace rectfit
