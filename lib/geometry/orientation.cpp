#include "geometry/orientation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/fault.h"
#include "core/processors.h"
#include "geometry/shape.h"

namespace rectfit {

namespace {

constexpr double FullTurn = 360;
constexpr double QuarterTurn = 90;
constexpr double RadiansPerDegree = std::numbers::pi / 180;

/// A turn whose sine is below this moves no coordinate: it is below half a rounding of 1, so
/// x·cos + y·sin rounds to x wherever |y| is below 2^50·|x|, and the run's own figures are far
/// coarser than what is left.
constexpr double NoTurnSine = 0x1p-54;

/// Type I or type II figures of two angles closer than this are tied: well above their
/// roundings (about 1e-13), well below any difference that matters.
constexpr double FigureTie = 1e-12;

/// Each refinement divides the spacing by this, and tries this many angles on either side.
constexpr double RefinementDivisor = 5;
constexpr int RefinementReach = 4;

/// How the optimum's faults of a lattice too large for the memory begin.
constexpr std::string_view TooLargeText = "Lattice too large";

/// How often the calling thread asks whether it is to stop.
constexpr std::chrono::milliseconds AskEvery{10};

/// The frame's points: the distinct corners of the contour turned and moved onto the axes.
struct FramePoints {
  std::vector<Point> Corners;
  FrameShift Shift;
  Box Start;
};

FramePoints TurnedAndShifted(const std::vector<Point>& corners, const Rotation& rotation) {
  FramePoints frame;
  frame.Corners = IntoFrame(corners, rotation);
  frame.Shift = FileShiftOf(frame.Corners);
  Box start{0, 0, 0, 0};
  bool first = true;
  for (Point& v : frame.Corners) {
    if (frame.Shift.X != 0) v.X -= frame.Shift.X;
    if (frame.Shift.Y != 0) v.Y -= frame.Shift.Y;
    if (first) {
      start = {v.X, v.X, v.Y, v.Y};
      first = false;
    }
    start.XMin = std::min(start.XMin, v.X);
    start.XMax = std::max(start.XMax, v.X);
    start.YMin = std::min(start.YMin, v.Y);
    start.YMax = std::max(start.YMax, v.Y);
  }
  frame.Start = start;
  return frame;
}

/// Whether `a` is a better answer than `b`: a rectangle within the threshold beats none, then
/// the least type I error, the least type II error, the smaller angle.
bool Better(const OrientationTry& a, const OrientationTry& b) {
  if (!a.Best) return false;
  if (!b.Best) return true;
  const double type1 = a.Best->Type1 - b.Best->Type1;
  if (std::fabs(type1) > FigureTie) return type1 < 0;
  const double type2 = a.Best->Type2 - b.Best->Type2;
  if (std::fabs(type2) > FigureTie) return type2 < 0;
  return a.Degrees < b.Degrees;
}

/// The search's shared parts: the contour's corners, found simple once for every angle (a turn
/// keeps a polygon simple), the run's figures and the angles tried so far.
class OrientationSearch {
 public:
  OrientationSearch(std::vector<Point> corners, double step, double threshold,
                    const OrientationOptions& options)
      : corners_(std::move(corners)), step_(step), threshold_(threshold), options_(options) {
    threads_ = UsableThreads(options.Optimum.Threads);
    // Every angle's search counts against one limit: the search is one call, however many
    // angles it tries.
    cellsCounted_ = options.Optimum.CellsCounted ? options.Optimum.CellsCounted
                                                 : std::make_shared<std::atomic<std::uint64_t>>(0);
  }

  /// Tries each angle that was not tried before, on the threads.
  void Try(const std::vector<double>& angles) {
    std::vector<double> fresh;
    for (const double degrees : angles) {
      if (!tried_.contains(degrees) &&
          std::find(fresh.begin(), fresh.end(), degrees) == fresh.end())
        fresh.push_back(degrees);
    }
    std::vector<OrientationTry> results(fresh.size());
    // An angle whose optimum needs more than its share of the memory is tried again alone.
    std::vector<std::size_t> again;
    std::mutex againMutex;
    RunOnThreads(fresh.size(), false, [&](std::size_t t, const OptimumOptions& options) {
      try {
        results[t] = TryAngle(fresh[t], options);
      } catch (const Fault& fault) {
        if (!std::string_view(fault.what()).starts_with(TooLargeText)) throw;
        const std::lock_guard lock(againMutex);
        again.push_back(t);
      }
    });
    std::sort(again.begin(), again.end());
    RunOnThreads(again.size(), true, [&](std::size_t a, const OptimumOptions& options) {
      results[again[a]] = TryAngle(fresh[again[a]], options);
    });
    for (const OrientationTry& result : results)
      tried_.emplace(result.Degrees, result);
  }

  /// The best `count` angles tried so far with a rectangle within the threshold, best first.
  std::vector<const OrientationTry*> Leaders(std::size_t count) const {
    std::vector<const OrientationTry*> all;
    for (const auto& [degrees, tried] : tried_)
      if (tried.Best) all.push_back(&tried);
    std::sort(all.begin(), all.end(),
              [](const OrientationTry* a, const OrientationTry* b) { return Better(*a, *b); });
    if (all.size() > count) all.resize(count);
    return all;
  }

  const OrientationTry& At(double degrees) const { return tried_.at(degrees); }

  OrientationReport Report() const {
    OrientationReport report;
    report.Simple = true;
    for (const auto& [degrees, tried] : tried_) {
      report.Tried.push_back(tried);
      const std::size_t index = report.Tried.size() - 1;
      if (tried.Best && (!report.Best || Better(tried, report.Tried[*report.Best])))
        report.Best = index;
    }
    return report;
  }

 private:
  OrientationTry TryAngle(double degrees, const OptimumOptions& options) const {
    const FramePoints frame = TurnedAndShifted(corners_, RotationOf(degrees));
    OrientationTry result;
    result.Degrees = degrees;
    result.Shift = frame.Shift;
    result.Start = frame.Start;
    const OptimumReport report = FindOptima(PolygonOfSimpleCorners(frame.Corners), frame.Start,
                                            step_, {threshold_}, {}, options);
    result.Best = report.Best.front();
    return result;
  }

  /// Runs work(t, options) for t = 0 .. count − 1: side by side on the threads, each task's
  /// optimum on one thread with its share of the memory, or `alone`, one task at a time on every
  /// thread with the whole limit, as a single optimum runs. The calling thread asks the caller's
  /// Interrupted and stops them all when it answers true. The first failure is raised here.
  template <typename Work>
  void RunOnThreads(std::size_t count, bool alone, Work work) {
    if (count == 0) return;
    const std::size_t threads =
        alone ? 1 : std::min<std::size_t>(static_cast<std::size_t>(threads_), count);
    std::atomic<bool> stop = false;
    std::atomic<std::size_t> next = 0;
    OptimumOptions each = options_.Optimum;
    each.CellsCounted = cellsCounted_;
    each.Threads = alone ? threads_ : 1;
    each.MaxBytes = options_.Optimum.MaxBytes / threads;
    each.Interrupted = [&stop] { return stop.load(std::memory_order_relaxed); };
    std::exception_ptr failure;
    bool interrupted = false;
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;
    auto worker = [&] {
      try {
        for (std::size_t t = next++; t < count && !stop; t = next++)
          work(t, each);
      } catch (const OptimumInterrupted&) {
      } catch (...) {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      const std::lock_guard lock(mutex);
      --running;
      finished.notify_all();
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      {
        const std::lock_guard lock(mutex);
        ++running;
      }
      try {
        pool.emplace_back(worker);
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex);
        --running;
        if (pool.empty()) {
          // Not even one thread: the work runs here.
          ++running;
          worker();
        }
        break;
      }
    }
    {
      const auto done = [&running] { return running == 0; };
      std::unique_lock lock(mutex);
      if (!options_.Optimum.Interrupted) {
        finished.wait(lock, done);
      } else {
        while (!finished.wait_for(lock, AskEvery, done)) {
          // Asked without the lock, which the threads take as they finish.
          lock.unlock();
          const bool asked = !interrupted && options_.Optimum.Interrupted();
          lock.lock();
          if (asked) {
            interrupted = true;
            stop = true;
          }
        }
      }
    }
    for (std::thread& thread : pool)
      thread.join();
    if (failure) std::rethrow_exception(failure);
    if (interrupted) throw OptimumInterrupted();
  }

  std::vector<Point> corners_;
  double step_, threshold_;
  const OrientationOptions& options_;
  int threads_ = 1;
  std::shared_ptr<std::atomic<std::uint64_t>> cellsCounted_;
  std::map<double, OrientationTry> tried_;
};

/// `degrees` on the finest spacing's grid and in [0°, 90°).
double Settled(double degrees, double finest) {
  const double perDegree = 1 / finest;
  double settled = std::round(degrees * perDegree) / perDegree;
  settled = std::fmod(settled, QuarterTurn);
  if (settled < 0) settled += QuarterTurn;
  if (settled >= QuarterTurn) settled = 0;
  return settled;
}

}  // namespace

double FrameAngle(double degrees) {
  if (!std::isfinite(degrees)) return degrees;
  double turn = std::fmod(degrees, FullTurn);
  if (turn < 0) turn += FullTurn;
  const double fromWhole = std::min(turn, FullTurn - turn);
  return std::sin(fromWhole * RadiansPerDegree) < NoTurnSine ? 0 : degrees;
}

Rotation RotationOf(double degrees) {
  double turn = std::fmod(degrees, FullTurn);
  if (turn < 0) turn += FullTurn;
  const double quarters = std::floor(turn / QuarterTurn);
  const double rest = turn - quarters * QuarterTurn;
  double c = 1, s = 0;
  if (rest != 0) {
    c = std::cos(rest * RadiansPerDegree);
    s = std::sin(rest * RadiansPerDegree);
  }
  Rotation rotation{degrees, c, s};
  switch (static_cast<int>(quarters) % 4) {
    case 1:
      rotation.Cos = -s;
      rotation.Sin = c;
      break;
    case 2:
      rotation.Cos = -c;
      rotation.Sin = -s;
      break;
    case 3:
      rotation.Cos = s;
      rotation.Sin = -c;
      break;
    default:
      break;
  }
  // A zero is +0, so that the corners of a quarter turn hold no −0.
  if (rotation.Cos == 0) rotation.Cos = 0;
  if (rotation.Sin == 0) rotation.Sin = 0;
  return rotation;
}

Point IntoFrame(const Point& point, const Rotation& rotation) {
  return {point.X * rotation.Cos + point.Y * rotation.Sin,
          point.Y * rotation.Cos - point.X * rotation.Sin};
}

Point OutOfFrame(const Point& point, const Rotation& rotation) {
  return {point.X * rotation.Cos - point.Y * rotation.Sin,
          point.X * rotation.Sin + point.Y * rotation.Cos};
}

std::vector<Point> IntoFrame(const std::vector<Point>& points, const Rotation& rotation) {
  std::vector<Point> turned;
  turned.reserve(points.size());
  for (const Point& point : points)
    turned.push_back(IntoFrame(point, rotation));
  return turned;
}

Shape IntoFrame(const Shape& shape, const Rotation& rotation) {
  Shape turned;
  turned.Parts.reserve(shape.Parts.size());
  for (const Part& part : shape.Parts) {
    Part& into = turned.Parts.emplace_back();
    into.Exterior = IntoFrame(part.Exterior, rotation);
    for (const Ring& hole : part.Holes)
      into.Holes.push_back(IntoFrame(hole, rotation));
  }
  return turned;
}

std::array<Point, 4> CornersOf(const Box& box, const Rotation& rotation) {
  return {OutOfFrame({box.XMin, box.YMin}, rotation), OutOfFrame({box.XMax, box.YMin}, rotation),
          OutOfFrame({box.XMax, box.YMax}, rotation), OutOfFrame({box.XMin, box.YMax}, rotation)};
}

FrameShift FileShiftOf(const std::vector<Point>& points) {
  FrameShift shift;
  for (const Point& point : points) {
    shift.X = std::min(shift.X, point.X);
    shift.Y = std::min(shift.Y, point.Y);
  }
  // A least coordinate of −0 counts as 0.
  return {shift.X < 0 ? shift.X : 0, shift.Y < 0 ? shift.Y : 0};
}

OrientationTry OptimumAtAngle(const std::vector<Point>& points, double degrees, double step,
                              double threshold, const std::vector<Box>& hints,
                              const OptimumOptions& options) {
  const Rotation rotation = RotationOf(degrees);
  const FramePoints frame = TurnedAndShifted(DistinctCorners(points), rotation);
  OrientationTry result;
  result.Degrees = degrees;
  result.Shift = frame.Shift;
  result.Start = frame.Start;
  if (frame.Corners.empty()) return result;
  const OptimumReport report =
      FindOptima(MakeContourPolygon(frame.Corners), frame.Start, step, {threshold}, hints, options);
  result.Best = report.Best.front();
  return result;
}

namespace {

void RequirePositiveStep(double step) {
  // A step that is no positive number raises the lattice's error before anything is done.
  if (!(step > 0) || !std::isfinite(step)) static_cast<void>(Lattice({0, 1, 0, 1}, step));
}

/// The search over the angles for corners that make a polygon as they stand (a contour's
/// distinct corners, or a shape's chain).
OrientationReport SearchOrientations(std::vector<Point> corners, double step, double threshold,
                                     const OrientationOptions& options) {
  OrientationSearch search(std::move(corners), step, threshold, options);

  const int angles = std::max(1, options.Angles);
  const double spacing = QuarterTurn / angles;
  std::vector<double> first;
  first.reserve(static_cast<std::size_t>(angles));
  for (int k = 0; k < angles; ++k)
    first.push_back(static_cast<double>(k) * spacing);
  search.Try(first);

  // Around each leader, finer and finer, each level centred on the best angle of the last.
  std::vector<double> centres;
  for (const OrientationTry* leader :
       search.Leaders(static_cast<std::size_t>(std::max(0, options.Refined))))
    centres.push_back(leader->Degrees);
  for (double reach = spacing; reach > options.Finest;) {
    const double finer = std::max(reach / RefinementDivisor, options.Finest);
    std::vector<double> level;
    for (const double centre : centres) {
      for (int m = -RefinementReach; m <= RefinementReach; ++m) {
        if (m == 0) continue;
        level.push_back(Settled(centre + m * finer, options.Finest));
      }
    }
    search.Try(level);
    for (std::size_t c = 0; c < centres.size(); ++c) {
      const OrientationTry* best = &search.At(centres[c]);
      for (std::size_t t = c * 2 * RefinementReach; t < (c + 1) * 2 * RefinementReach; ++t) {
        const OrientationTry& tried = search.At(level[t]);
        if (Better(tried, *best)) best = &tried;
      }
      centres[c] = best->Degrees;
    }
    reach = finer;
  }
  return search.Report();
}

}  // namespace

OrientationReport BestOrientation(const std::vector<Point>& points, double step, double threshold,
                                  const OrientationOptions& options) {
  RequirePositiveStep(step);
  std::vector<Point> corners = DistinctCorners(points);
  if (!IsSimplePolygon(corners)) return {};
  return SearchOrientations(std::move(corners), step, threshold, options);
}

OrientationReport BestOrientation(const Shape& shape, double step, double threshold,
                                  const OrientationOptions& options) {
  RequirePositiveStep(step);
  RequireValidShape(shape);
  return SearchOrientations(ChainOf(shape), step, threshold, options);
}

OrientationTry OptimumAtAngle(const Shape& shape, double degrees, double step, double threshold,
                              const std::vector<Box>& hints, const OptimumOptions& options) {
  RequireValidShape(shape);
  const FramePoints frame = TurnedAndShifted(ChainOf(shape), RotationOf(degrees));
  OrientationTry result;
  result.Degrees = degrees;
  result.Shift = frame.Shift;
  result.Start = frame.Start;
  const OptimumReport report = FindOptima(PolygonOfSimpleCorners(frame.Corners), frame.Start, step,
                                          {threshold}, hints, options);
  result.Best = report.Best.front();
  return result;
}

}  // namespace rectfit
