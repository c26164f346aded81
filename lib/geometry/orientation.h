#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "geometry/box.h"
#include "geometry/exact.h"
#include "geometry/optimum.h"
#include "geometry/shape.h"

namespace rectfit {

/// A turn of the plane by an angle in degrees. Its cosine and sine are exact at multiples of
/// 90°, and an angle and that angle plus a multiple of 90° differ by an exact quarter turn.
struct Rotation {
  double Degrees = 0;
  double Cos = 1;
  double Sin = 0;
};

/// The frame's angle as a run takes it: 0 for a turn of a whole number of full turns, or one so
/// close to it that no coordinate of double precision could move (a sine below NoTurnSine, as
/// 1e-320° gives); `degrees` otherwise.
double FrameAngle(double degrees);

/// The rotation by `degrees` (any finite number).
Rotation RotationOf(double degrees);

/// A point of the input in the frame turned by the rotation's angle: the point turned by minus
/// the angle about the origin.
Point IntoFrame(const Point& point, const Rotation& rotation);
/// A point of the frame in the input's coordinates: the point turned by the angle.
Point OutOfFrame(const Point& point, const Rotation& rotation);
std::vector<Point> IntoFrame(const std::vector<Point>& points, const Rotation& rotation);
/// Every ring of `shape` turned into the frame, point by point as the points' IntoFrame turns
/// them.
Shape IntoFrame(const Shape& shape, const Rotation& rotation);

/// The four corners of `box`, a rectangle of the frame, in the input's coordinates:
/// counter-clockwise from the corner that is the box's lower-left in the frame.
std::array<Point, 4> CornersOf(const Box& box, const Rotation& rotation);

/// What moving a frame's points onto the axes subtracted, as a contour file's points are moved:
/// the least x and y where they are negative, else 0.
struct FrameShift {
  double X = 0;
  double Y = 0;
};

/// The shift a contour file's reader makes for `points`.
FrameShift FileShiftOf(const std::vector<Point>& points);

/// How the best orientation is searched.
struct OrientationOptions {
  /// Equally spaced angles in [0°, 90°) tried first.
  int Angles = 180;
  /// The refinement around the best of them ends at this spacing, in degrees.
  double Finest = 0.01;
  /// How many of the best first angles are refined.
  int Refined = 4;
  /// Threads share the angles (Threads = 0: every processor this process may run on); the
  /// memory limit holds for all of them together; Interrupted is asked on the calling thread.
  OptimumOptions Optimum;
};

/// The best lattice rectangle at one angle: the contour's points turned into the angle's frame
/// and moved onto the axes as a file's are, the lattice of the step from their bounding box.
struct OrientationTry {
  double Degrees = 0;
  FrameShift Shift;
  Box Start;  // the frame's starting rectangle, after the shift
  std::optional<LatticeRectangle> Best;
};

/// Every angle tried, in ascending order, and which of them is the answer.
struct OrientationReport {
  std::vector<OrientationTry> Tried;
  /// The least type I error within the threshold (ties: the least type II error, then the
  /// smaller angle); absent when no angle has a rectangle within it.
  std::optional<std::size_t> Best;
  /// Whether the points make a simple polygon (nothing is searched otherwise).
  bool Simple = false;
};

/// The best orientation of the closed contour through `points`: the best lattice rectangle at
/// each of options.Angles angles in [0°, 90°), then around the best of them at finer and finer
/// spacings down to options.Finest. Each angle's answer is proven on its lattice; the angle is
/// the best of those tried. Raises the system's errors of the optimum (a step that is not a
/// positive number, a lattice too large).
OrientationReport BestOrientation(const std::vector<Point>& points, double step, double threshold,
                                  const OrientationOptions& options = {});

/// The best orientation of a shape with holes and parts, as of a contour: the whole shape turned,
/// the lattice from its bounding box in each frame. Raises "Invalid shape: …" for a shape that is
/// not valid, and the optimum's errors.
OrientationReport BestOrientation(const Shape& shape, double step, double threshold,
                                  const OrientationOptions& options = {});

/// The best lattice rectangle of the whole shape at one angle, as BestOrientation tries it.
OrientationTry OptimumAtAngle(const Shape& shape, double degrees, double step, double threshold,
                              const std::vector<Box>& hints, const OptimumOptions& options);

/// The best lattice rectangle at one angle, as BestOrientation tries it; `hints` are boxes of
/// the frame after its shift, as FindOptima takes them.
OrientationTry OptimumAtAngle(const std::vector<Point>& points, double degrees, double step,
                              double threshold, const std::vector<Box>& hints,
                              const OptimumOptions& options);

}  // namespace rectfit
