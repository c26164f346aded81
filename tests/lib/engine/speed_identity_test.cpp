// The engine's own sums against the step-by-step ones: runs with either must give every record,
// score, edge, result and fault bit for bit the same, over single runs and over runs that carry
// state. The two share all but the sums; tests/crosscheck/crosscheck.py checks whole runs
// against a transcription of their own. The fast engine's plain sums (short contours) and its
// blocks (long ones) are each held to the reference at every length, and its choice between them
// at lengths either side of the switch.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calculate/calculate.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "engine/engine.h"
#include "engine/kernels.h"
#include "engine/ordersum.h"
#include "engine/reference/reference_engine.h"
#include "runvariants.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::Points;

// ---- How a run is set up ----

enum class Variant { Calculate, Picture, Graph };

/// The contour of one run: a sampled ellipse (a, b, n as typed) or points put in as they are.
struct Contour {
  const char* a = nullptr;  // ellipse when set
  const char* b = nullptr;
  const char* n = nullptr;
  Points points;
  ContourKind sourceKind = ContourKind::Points;  // for points: Ellipse runs without the sign rule
};

struct RunSetup {
  Contour contour;
  double step = 0.25;
  double minError2 = 0.1;
  Variant variant = Variant::Calculate;
};

struct Scenario {
  std::string name;
  std::vector<RunSetup> runs;
  bool dirtyStart = false;  // tables and scores hold values from "earlier runs"
};

Contour Ellipse(const char* a, const char* b, const char* n) {
  Contour c;
  c.a = a;
  c.b = b;
  c.n = n;
  return c;
}

Contour File(Points points, ContourKind sourceKind = ContourKind::Points) {
  Contour c;
  c.points = std::move(points);
  c.sourceKind = sourceKind;
  return c;
}

/// What a run hands back besides the state.
struct Outcome {
  std::string fault = "none";
  std::uint64_t type1 = 0, type2 = 0;
  int moves = -1;
  std::vector<int> movedEdges;
  std::uint64_t graphArea = 0;
  int counter = 0;
  Evaluation scratch;  // the run's last evaluation
};

/// Keeps a run's last evaluation in its outcome when the scope ends, by a fault too.
struct ScratchKept {
  ScratchKept(Outcome& kept, const RunContext& of) : out(kept), run(of) {}
  ScratchKept(const ScratchKept&) = delete;
  ScratchKept& operator=(const ScratchKept&) = delete;
  ~ScratchKept() { out.scratch = run.Scratch; }

  Outcome& out;
  const RunContext& run;
};

std::uint64_t Bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

/// One way of the fast engine to its sums: the engine's own choice by the contour's length, the
/// blocks' or the plain sums at every length, each with a kernel set.
struct FastPath {
  const char* name;
  const RunSums* sums;
  KernelSet kernels;
};

/// A run of Calculate or a replay with the given sums.
RunContext Calculation(State& s, const RunSums& sums) {
  RunContext run = CalculateRun(s);
  run.Sums = &sums;
  return run;
}

RunContext Replay(State& s, int& counter, const RunSums& sums) {
  RunContext run = ReplayRun(s, counter);
  run.Sums = &sums;
  return run;
}

/// Puts the contour in place as Calculate or a replay does before its run.
void BuildContour(State& s, const Contour& contour, int& counter) {
  if (contour.a != nullptr) {
    FieldForm form;
    form.Edit[1] = contour.a;
    form.Edit[2] = contour.b;
    form.Edit[3] = contour.n;
    GenerateEllipse(s, form, counter);
  } else {
    const double step = s.Step, minError2 = s.MinError2;
    testing::LoadFileContour(s, contour.points, step, minError2);
  }
}

Outcome RunOnce(State& s, const RunSetup& setup, const RunSums& sums) {
  Outcome out;
  int counter = 0;
  try {
    s.MinError2 = setup.minError2;
    s.Step = setup.step;
    const ContourKind kind =
        setup.contour.a != nullptr ? ContourKind::Ellipse : setup.contour.sourceKind;
    if (setup.variant == Variant::Calculate) {
      BuildContour(s, setup.contour, s.LoopIndex);
      s.SourceKind = kind;
      auto run = Calculation(s, sums);
      const ScratchKept kept{out, run};
      StartRun(s, run);
      IterateMoves(s, run);
      const auto results = ShowResults(s, run);
      out.type1 = Bits(results.Type1);
      out.type2 = Bits(results.Type2);
      out.moves = results.Moves;
    } else {
      BuildContour(s, setup.contour, counter);
      s.SourceKind = static_cast<ContourKind>(7);  // a replay never touches Calculate's flag
      s.ReplaySourceKind = kind;
      double graphArea = -1;
      auto run = Replay(s, counter, sums);
      QuirkVariant quirks;
      if (setup.variant == Variant::Picture) {
        quirks.SkipZeroStartArea = true;
        quirks.AfterMove = [&out](int edge) { out.movedEdges.push_back(edge); };
      } else {
        quirks.OwnContourArea = &graphArea;
      }
      run.Variant = &quirks;
      const ScratchKept kept{out, run};
      StartRun(s, run);
      IterateMoves(s, run);
      out.graphArea = Bits(graphArea);
    }
  } catch (const Fault& fault) {
    out.fault = fault.what();
  }
  out.counter = counter;
  return out;
}

/// Values that earlier runs might have left: the same for both engines.
void Dirty(State& s) {
  std::mt19937_64 random(77);
  std::uniform_real_distribution<double> value(-2, 2);
  for (int r = 0; r <= MaxRecords; ++r) {
    for (int j = 1; j <= 4; ++j) {
      s.StepError2[r][j] = value(random);
      s.StepCutArea[r][j] = value(random);
    }
    s.ChosenEdge[r] = 1 + static_cast<int>(random() % 4);
  }
  for (int j = 1; j <= 4; ++j)
    s.EdgeScore[j] = value(random);
  s.StepError2[1][1] = 0.75;
}

// ---- Comparing bit for bit ----

std::string Hex(const void* p, std::size_t size) {
  std::ostringstream text;
  text << std::hex;
  for (std::size_t i = size; i-- > 0;)
    text << static_cast<int>(static_cast<const unsigned char*>(p)[i]) / 16
         << static_cast<int>(static_cast<const unsigned char*>(p)[i]) % 16;
  return text.str();
}

template <class T>
void ExpectSameValue(const T& fast, const T& ref, const std::string& what,
                     std::vector<std::string>& diffs) {
  if (std::memcmp(&fast, &ref, sizeof(T)) != 0) {
    std::ostringstream text;
    text << what << ": fast " << fast << " (" << Hex(&fast, sizeof(T)) << ") reference " << ref
         << " (" << Hex(&ref, sizeof(T)) << ")";
    diffs.push_back(text.str());
  }
}

/// Element by element, over the room both have; a difference in room is one too.
template <class Values>
void ExpectSameArray(const Values& fast, const Values& ref, const std::string& what,
                     std::vector<std::string>& diffs) {
  if (fast.size() != ref.size())
    diffs.push_back(what + ": room for " + std::to_string(fast.size()) + " against " +
                    std::to_string(ref.size()));
  for (std::size_t i = 0; i < std::min(fast.size(), ref.size()); ++i)
    ExpectSameValue(fast[i], ref[i], what + "[" + std::to_string(i) + "]", diffs);
}

template <class Rows>
void ExpectSameTable(const Rows& fast, const Rows& ref, const std::string& what,
                     std::vector<std::string>& diffs) {
  ExpectSameValue(fast.size(), ref.size(), what + " rows", diffs);
  for (std::size_t r = 0; r < std::min(fast.size(), ref.size()); ++r)
    ExpectSameArray(fast[r], ref[r], what + "[" + std::to_string(r) + "]", diffs);
}

/// Every value of a run's last evaluation, bit for bit, added to `d`.
void ExpectSameScratch(const Evaluation& f, const Evaluation& r, std::vector<std::string>& d) {
  ExpectSameValue(f.CandXMax, r.CandXMax, "CandXMax", d);
  ExpectSameValue(f.CandXMin, r.CandXMin, "CandXMin", d);
  ExpectSameValue(f.CandYMax, r.CandYMax, "CandYMax", d);
  ExpectSameValue(f.CandYMin, r.CandYMin, "CandYMin", d);
  ExpectSameArray(f.CandArea, r.CandArea, "CandArea", d);
  ExpectSameArray(f.ClipArea, r.ClipArea, "ClipArea", d);
}

/// Every field of the state, bit for bit; returns the differences found (at most a few).
std::vector<std::string> StateDifferences(const State& f, const State& r) {
  std::vector<std::string> d;
  ExpectSameValue(f.PointCount, r.PointCount, "PointCount", d);
  ExpectSameArray(f.PointX, r.PointX, "PointX", d);
  ExpectSameArray(f.PointY, r.PointY, "PointY", d);
  ExpectSameValue(f.Step, r.Step, "Step", d);
  ExpectSameValue(f.MinError2, r.MinError2, "MinError2", d);
  ExpectSameValue(static_cast<int>(f.SourceKind), static_cast<int>(r.SourceKind), "SourceKind", d);
  ExpectSameValue(f.DataXMax, r.DataXMax, "DataXMax", d);
  ExpectSameValue(f.DataXMin, r.DataXMin, "DataXMin", d);
  ExpectSameValue(f.DataYMax, r.DataYMax, "DataYMax", d);
  ExpectSameValue(f.DataYMin, r.DataYMin, "DataYMin", d);
  ExpectSameValue(f.BoxXMax, r.BoxXMax, "BoxXMax", d);
  ExpectSameValue(f.BoxXMin, r.BoxXMin, "BoxXMin", d);
  ExpectSameValue(f.BoxYMax, r.BoxYMax, "BoxYMax", d);
  ExpectSameValue(f.BoxYMin, r.BoxYMin, "BoxYMin", d);
  ExpectSameArray(f.EdgeScore, r.EdgeScore, "EdgeScore", d);
  ExpectSameTable(f.StepError2, r.StepError2, "StepError2", d);
  ExpectSameTable(f.StepCutArea, r.StepCutArea, "StepCutArea", d);
  ExpectSameArray(f.ChosenEdge, r.ChosenEdge, "ChosenEdge", d);
  ExpectSameValue(f.StepCount, r.StepCount, "StepCount", d);
  ExpectSameValue(f.ContourArea, r.ContourArea, "ContourArea", d);
  ExpectSameValue(f.ContourAreaCopy, r.ContourAreaCopy, "ContourAreaCopy", d);
  ExpectSameValue(f.WorkArea, r.WorkArea, "WorkArea", d);
  ExpectSameValue(f.SegmentTerm, r.SegmentTerm, "SegmentTerm", d);
  ExpectSameValue(f.LoopIndex, r.LoopIndex, "LoopIndex", d);
  ExpectSameValue(static_cast<int>(f.ReplaySourceKind), static_cast<int>(r.ReplaySourceKind),
                  "ReplaySourceKind", d);
  ExpectSameValue(f.ReplayStepCount, r.ReplayStepCount, "ReplayStepCount", d);
  return d;
}

/// StateDifferences, and those of the runs' last evaluations `fe` and `re`.
std::vector<std::string> StateDifferences(const State& f, const Evaluation& fe, const State& r,
                                          const Evaluation& re) {
  std::vector<std::string> d = StateDifferences(f, r);
  ExpectSameScratch(fe, re, d);
  return d;
}

std::string Describe(const std::vector<std::string>& diffs) {
  std::string text;
  for (std::size_t i = 0; i < diffs.size() && i < 6; ++i)
    text += "\n  " + diffs[i];
  if (diffs.size() > 6) text += "\n  ... " + std::to_string(diffs.size() - 6) + " more";
  return text;
}

/// The fast engine's kernel sets that this processor runs.
std::vector<KernelSet> KernelSets() {
  const KernelSet active = ActiveKernels();
  std::vector<KernelSet> sets{KernelSet::Portable};
  if (SelectKernels(KernelSet::Avx2)) sets.push_back(KernelSet::Avx2);
  SelectKernels(active);
  return sets;
}

const char* Name(KernelSet set) {
  return set == KernelSet::Avx2 ? "AVX2" : "portable";
}

/// Every way of the fast engine to its sums: the engine's choice and the blocks' with every
/// kernel set, the plain sums (which use no kernels) once.
std::vector<FastPath> FastPaths() {
  std::vector<FastPath> paths;
  for (const KernelSet set : KernelSets()) {
    paths.push_back({"the engine's sums", &FastSums, set});
    paths.push_back({"the blocks' sums", &BlockSums, set});
  }
  paths.push_back({"the plain sums", &PlainSums, KernelSet::Portable});
  return paths;
}

std::string Name(const FastPath& path) {
  return std::string(path.name) + ", " + Name(path.kernels) + " kernels";
}

/// Selects a kernel set for one scope.
class KernelsSelected {
 public:
  explicit KernelsSelected(KernelSet set) : before_(ActiveKernels()) { SelectKernels(set); }
  ~KernelsSelected() { SelectKernels(before_); }
  KernelsSelected(const KernelsSelected&) = delete;
  KernelsSelected& operator=(const KernelsSelected&) = delete;

 private:
  KernelSet before_;
};

/// Runs the scenario on the reference and, with each kernel set, on the fast engine, each on a
/// state of its own, and compares the outcome and the whole state after each run.
void ExpectIdentical(const Scenario& scenario) {
  auto ref = testing::FreshState();
  if (scenario.dirtyStart) Dirty(*ref);
  std::vector<Outcome> outcomes;
  std::vector<std::unique_ptr<State>> states;
  for (const RunSetup& run : scenario.runs) {
    outcomes.push_back(RunOnce(*ref, run, reference::StepByStepSums));
    states.push_back(std::make_unique<State>(*ref));
  }
  for (const FastPath& path : FastPaths()) {
    const KernelsSelected selected(path.kernels);
    auto fast = testing::FreshState();
    if (scenario.dirtyStart) Dirty(*fast);
    for (std::size_t i = 0; i < scenario.runs.size(); ++i) {
      const Outcome f = RunOnce(*fast, scenario.runs[i], *path.sums);
      const Outcome& r = outcomes[i];
      const std::string where =
          scenario.name + ", run " + std::to_string(i + 1) + ", " + Name(path);
      EXPECT_EQ(f.fault, r.fault) << where;
      EXPECT_EQ(f.type1, r.type1) << where;
      EXPECT_EQ(f.type2, r.type2) << where;
      EXPECT_EQ(f.moves, r.moves) << where;
      EXPECT_EQ(f.movedEdges, r.movedEdges) << where;
      EXPECT_EQ(f.graphArea, r.graphArea) << where;
      EXPECT_EQ(f.counter, r.counter) << where;
      const auto diffs = StateDifferences(*fast, f.scratch, *states[i], r.scratch);
      EXPECT_TRUE(diffs.empty()) << where << Describe(diffs);
    }
  }
}

// ---- Contours ----

Points Reversed(Points points) {
  std::reverse(points.begin(), points.end());
  return points;
}

Points WithoutLast(Points points) {
  points.pop_back();
  return points;
}

/// Every point twice: segments of length 0 between them.
Points Doubled(const Points& points) {
  Points out;
  for (const auto& p : points) {
    out.push_back(p);
    out.push_back(p);
  }
  return out;
}

Points Shifted(Points points, double dx, double dy) {
  for (auto& p : points) {
    p.first += dx;
    p.second += dy;
  }
  return points;
}

/// An L of axis-parallel edges on the quarter grid, closed.
Points LShape() {
  return {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}};
}

/// A comb: teeth up from a base, vertical and horizontal segments, concave.
Points Comb() {
  Points p{{0, 0}, {6, 0}};
  for (int tooth = 5; tooth >= 0; --tooth) {
    p.push_back({tooth + 1.0, 4});
    p.push_back({tooth + 0.5, 4});
    p.push_back({tooth + 0.5, 1});
    p.push_back({tooth + 0.0, 1});
  }
  p.back() = {0, 4};
  p.push_back({0, 0});
  return p;
}

/// A staircase with points on every quarter line.
Points Staircase() {
  Points p{{0, 0}};
  for (int i = 0; i < 8; ++i) {
    p.push_back({0.25 * i + 0.25, 0.25 * i});
    p.push_back({0.25 * i + 0.25, 0.25 * i + 0.25});
  }
  p.push_back({0, 2});
  p.push_back({0, 0});
  return p;
}

/// A star around (5, 5): random radii at sorted random angles, closed; concave.
Points Star(unsigned seed, int count, bool dyadic) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> angle(0, 2 * std::acos(-1.0));
  std::uniform_real_distribution<double> radius(1, 5);
  std::vector<double> angles(static_cast<std::size_t>(count));
  for (auto& a : angles)
    a = angle(random);
  std::sort(angles.begin(), angles.end());
  Points p;
  for (const double a : angles) {
    double x = 5 + radius(random) * std::cos(a), y = 5 + radius(random) * std::sin(a);
    if (dyadic) {
      x = std::round(x * 8) / 8;
      y = std::round(y * 8) / 8;
    }
    p.push_back({x, y});
  }
  p.push_back(p.front());
  return p;
}

/// A random walk: a polygon that crosses itself, with segments in every direction.
Points Walk(unsigned seed, int count, double lo, double hi) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(lo, hi);
  Points p;
  for (int i = 0; i < count; ++i)
    p.push_back({coordinate(random), coordinate(random)});
  return p;
}

/// A square of n × n quarter cells walked around its border: many points on candidate edges.
Points QuarterSquare(int n) {
  Points p;
  for (int i = 0; i < n; ++i)
    p.push_back({0.25 * i, 0});
  for (int i = 0; i < n; ++i)
    p.push_back({0.25 * n, 0.25 * i});
  for (int i = n; i > 0; --i)
    p.push_back({0.25 * i, 0.25 * n});
  for (int i = n; i >= 0; --i)
    p.push_back({0, 0.25 * i});
  return p;
}

/// Points alternating between (0, h) and (1, -h): the area sums cancel, the band sums do not.
Points Zigzag(double h, int count) {
  Points p;
  for (int i = 0; i < count; ++i)
    p.push_back({static_cast<double>(i % 2), i % 2 == 0 ? h : -h});
  return p;
}

RunSetup Calc(Contour contour, double step, double minError2) {
  return RunSetup{std::move(contour), step, minError2, Variant::Calculate};
}

RunSetup Picture(Contour contour, double step, double minError2) {
  return RunSetup{std::move(contour), step, minError2, Variant::Picture};
}

RunSetup Graph(Contour contour, double step, double minError2) {
  return RunSetup{std::move(contour), step, minError2, Variant::Graph};
}

// ---- Sums in order ----

/// The sum as one addition after another.
double Sequential(double sum, const std::vector<double>& terms) {
  for (const double t : terms)
    sum += t;
  return sum;
}

struct SumCase {
  std::string name;
  double start;
  std::vector<double> terms;
};

/// Terms t/u = k + 0.5 for the unit u of the binade of `start`: every one falls halfway, and
/// one in seven (k odd among them) moves the sum by an odd number of units.
std::vector<double> Halfway(double start, int count, std::mt19937_64& random) {
  int exponent = 0;
  std::frexp(start, &exponent);
  const double unit = std::ldexp(1.0, exponent - 53);
  std::vector<double> terms;
  for (int i = 0; i < count; ++i)
    terms.push_back((static_cast<double>(random() % 7) + 0.5) * unit * (i % 3 == 0 ? -1 : 1));
  for (int i = 0; i < count; i += 7)
    terms[static_cast<std::size_t>(i)] = 3 * unit;
  return terms;
}

/// Terms of every magnitude from 2^-60 to 2^10 and both signs.
std::vector<double> Scattered(int count, std::mt19937_64& random) {
  std::uniform_real_distribution<double> exponent(-60, 10);
  std::vector<double> terms;
  for (int i = 0; i < count; ++i)
    terms.push_back((random() % 2 == 0 ? 1 : -1) * std::exp2(exponent(random)));
  return terms;
}

std::vector<double> Repeated(double term, int count) {
  return std::vector<double>(static_cast<std::size_t>(count), term);
}

/// `first` followed by zeros, a whole part of PartTerms terms: one term decides whether the part
/// may go in units.
std::vector<double> OneThenZeros(double first) {
  std::vector<double> terms(static_cast<std::size_t>(PartTerms), 0.0);
  terms.front() = first;
  return terms;
}

std::vector<SumCase> SumCases() {
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> small(0, 0.01);
  std::vector<double> ellipseLike;
  for (int i = 0; i < 5000; ++i)
    ellipseLike.push_back(small(random));
  std::vector<double> cancelling;
  for (int i = 0; i < 600; ++i)
    cancelling.push_back((i % 2 == 0 ? 1 : -1) * (1 + small(random)));
  const double unit = std::exp2(-52);
  return {
      {"from zero, small terms", 0.0, ellipseLike},
      // An odd significand to start, so that rounding halfway to even goes both ways.
      {"halfway terms at 1.5", std::nextafter(1.5, 2.0), Halfway(1.5, 300, random)},
      {"halfway terms at 48", std::nextafter(48.0, 0.0), Halfway(48.0, 300, random)},
      {"halfway terms at -3", std::nextafter(-3.0, 0.0), Halfway(-3.0, 300, random)},
      {"up through powers of two", 0.999, Repeated(0.0625, 200)},
      // One unit at a time, exactly onto 2; and less than a unit below 1, where units halve.
      {"up onto a power of two", 2 - std::exp2(-46), Repeated(std::exp2(-52), 64)},
      {"down past a power of two", 1 + std::exp2(-51), Repeated(-1.4 * std::exp2(-52), 40)},
      {"down through powers of two", 8.1, Repeated(-0.0625, 200)},
      // The edges of the binade [1, 2), unit u = 2^-52. A partial sum in units may reach
      // neither edge: just below 1 the doubles are u/2 apart, so 1 + u - 1.3u is 1 - u/2, not
      // the 1 that rounding -1.3u to -u would give; and 2 (or beyond) has no significand in the
      // binade's units.
      {"onto the lower edge from above", 1 + unit, OneThenZeros(-1.3 * unit)},
      {"onto the lower edge, negative", -1 - unit, OneThenZeros(1.3 * unit)},
      {"exactly onto the lower edge", 1 + unit, OneThenZeros(-unit)},
      {"one unit inside the lower edge", 1 + 2 * unit, OneThenZeros(-1.3 * unit)},
      {"onto the upper edge from below", 2 - unit, OneThenZeros(0.6 * unit)},
      {"onto the upper edge, negative", -2 + unit, OneThenZeros(-0.6 * unit)},
      {"one unit inside the upper edge", 2 - 2 * unit, OneThenZeros(1.4 * unit)},
      {"to the upper edge and back", 2 - unit, {0.6 * unit, -0.6 * unit, 0, 0}},
      {"across zero", 0.5, Repeated(-0.0078125 - 1e-17, 130)},
      {"cancelling", 0.0, cancelling},
      {"below half a unit", 1.0, Repeated(1e-17, 100)},
      {"just above half a unit", 1.0, Repeated(std::nextafter(std::exp2(-53), 1.0), 100)},
      {"signed zeros and subnormals", 1e-310, {0.0, -0.0, 4e-320, -5e-324, 1e-310, -0.0}},
      {"every magnitude", 1.0, Scattered(3000, random)},
      {"every magnitude from zero", 0.0, Scattered(3000, random)},
      {"overflow", 1e308, Repeated(1e307, 40)},
      {"infinities cancel", 0.0, {1e308, 1e308, -1e308, -1e308, -1e308, -1e308}},
      // Large terms on a sum that is not a number: in units of the binade of infinities they
      // would change its payload.
      {"not a number, large terms", std::numeric_limits<double>::quiet_NaN(), Repeated(1e300, 40)},
      {"infinity, large terms", -std::numeric_limits<double>::infinity(), Repeated(1e300, 40)},
  };
}

TEST(SpeedIdentity, SumsInOrder) {
  for (const KernelSet set : KernelSets()) {
    const KernelsSelected selected(set);
    for (const SumCase& c : SumCases()) {
      // Every count, so that the runs of whole units start and end at every place.
      for (std::size_t count : {c.terms.size(), c.terms.size() / 2 + 7, std::size_t{33}}) {
        count = std::min(count, c.terms.size());
        const std::vector<double> terms(c.terms.begin(),
                                        c.terms.begin() + static_cast<std::ptrdiff_t>(count));
        EXPECT_EQ(Bits(AddInOrder(c.start, terms.data(), static_cast<int>(count))),
                  Bits(Sequential(c.start, terms)))
            << c.name << ", " << count << " terms, " << Name(set) << " kernels";
      }
    }
  }
}

TEST(SpeedIdentity, StripsFindEveryBlockThatMeetsThem) {
  // Extents on a coarse grid, so that blocks end exactly at the band's limits; some with a point
  // that is not finite, which always counts; limits that are not numbers meet every block.
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> grid(-4, 4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int Blocks = 36;
  for (const KernelSet set : KernelSets()) {
    const KernelsSelected selected(set);
    for (int round = 0; round < 200; ++round) {
      std::vector<double> low(Blocks), high(Blocks), none(Blocks);
      std::vector<unsigned char> finite(Blocks);
      for (int b = 0; b < Blocks; ++b) {
        const double x = grid(random), y = grid(random);
        low[b] = std::min(x, y);
        high[b] = std::max(x, y);
        finite[b] = grid(random) != 4;
      }
      const double lo = grid(random), hi = lo + grid(random) / 4.0;
      BandLimits lim{round % 50 == 7 ? nan : lo, hi, 0, 0};
      const BandExtents e{low.data(), high.data(), none.data(), none.data(), finite.data()};
      std::vector<int> expected;
      for (int b = 0; b < Blocks; ++b) {
        if (finite[b] == 0 || !(high[b] < lim.Lo || low[b] > lim.Hi)) expected.push_back(b);
      }
      std::vector<int> found(Blocks);
      found.resize(static_cast<std::size_t>(BlocksInBand(e, Blocks, lim, found.data())));
      EXPECT_EQ(found, expected) << "round " << round << ", " << Name(set) << " kernels";
    }
  }
}

TEST(SpeedIdentity, UnitsAddAtEverySumOfTheirBinade) {
  std::mt19937_64 random(5);
  int added = 0;
  for (const KernelSet set : KernelSets()) {
    const KernelsSelected selected(set);
    // Sums in binades where units are used, down to near the lowest and up to near the highest.
    for (const double start : {1.0, 47.5, -0.3, 1e-280, -1e280}) {
      const SumInUnits units = InUnits(start);
      ASSERT_TRUE(UnitsUsable(units.Binade)) << start;
      for (int round = 0; round < 200; ++round) {
        // Terms up to 1/64 of the sum, any sign.
        std::uniform_real_distribution<double> share(-1.0 / 64, 1.0 / 64);
        std::vector<double> terms;
        for (int i = 0; i < 32; ++i)
          terms.push_back(start * share(random) * (i % 5 == 0 ? 1e-9 : 1));
        std::int64_t low = 0, high = 0;
        if (!RoundToUnits(terms.data(), 32, UnitScale(units.Binade), low, high)) continue;
        // Another sum of the same binade: the same sign and exponent, any significand.
        SumInUnits other = units;
        other.Significand = HiddenBit + static_cast<std::int64_t>(random() % (1ULL << 52));
        double sum = FromUnits(other);
        const double expected = Sequential(sum, terms);
        if (AddBinadeUnits(sum, BinadeUnits{units.Binade, low, high})) {
          ++added;
          EXPECT_EQ(Bits(sum), Bits(expected))
              << start << ", round " << round << ", " << Name(set) << " kernels";
        } else {
          EXPECT_EQ(Bits(sum), Bits(FromUnits(other)));  // left as it was
        }
      }
    }
  }
  EXPECT_GT(added, 1000);  // most runs fit
}

// ---- The table ----

TEST(SpeedIdentity, Ellipses) {
  const Scenario scenarios[] = {
      {"default ellipse", {Calc(Ellipse("5", "3", "10000"), 0.25, 0.1)}},
      {"n = 1000 with a step below the spacing", {Calc(Ellipse("5", "3", "1000"), 0.001, 0.1)}},
      {"long run", {Calc(Ellipse("5", "3", "9999"), 0.001, 0.02)}},
      {"a = 3 reaches both ends", {Calc(Ellipse("3", "2", "10000"), 0.01, 0.05)}},
      {"flat ellipse, coarse step", {Calc(Ellipse("5", "1", "1000"), 0.5, 0.01)}},
      {"negative b", {Calc(Ellipse("5", "-3", "10000"), 0.25, 0.1)}},
      {"negative a", {Calc(Ellipse("-5", "3", "10"), 0.25, 0.1)}},
      {"b = 0 faults", {Calc(Ellipse("5", "0", "100"), 0.25, 0.1)}},
      {"b = 0 in the picture replay goes on", {Picture(Ellipse("5", "0", "100"), 0.25, 0.1)}},
      {"a = 0 faults in the sampling", {Calc(Ellipse("0", "3", "10"), 0.25, 0.1)}},
      {"threshold -1 until the collapse", {Calc(Ellipse("2", "1", "50"), 0.125, -1)}},
      {"moves beyond the capacity", {Calc(Ellipse("5", "3", "10"), 0.0001, -1)}},
      {"replays of the picture and the graph",
       {Calc(Ellipse("5", "3", "10000"), 0.25, 0.1), Picture(Ellipse("5", "3", "2000"), 0.05, 0.05),
        Graph(Ellipse("4", "3", "3000"), 0.02, 0.08)}},
  };
  for (const auto& scenario : scenarios)
    ExpectIdentical(scenario);
}

TEST(SpeedIdentity, FileContours) {
  const Points diamond = testing::Diamond();
  const Scenario scenarios[] = {
      {"diamond", {Calc(File(diamond), 0.25, 0.12)}},
      {"reversed diamond", {Calc(File(Reversed(diamond)), 0.25, 0.12)}},
      {"open diamond", {Calc(File(WithoutLast(diamond)), 0.25, 0.12)}},
      {"diamond without the sign rule", {Calc(File(diamond, ContourKind::Ellipse), 0.25, 0.12)}},
      {"diamond until the collapse", {Calc(File(diamond), 0.25, -1)}},
      {"diamond, step above its size", {Calc(File(diamond), 3, 0.01)}},
      {"doubled points", {Calc(File(Doubled(diamond)), 0.125, 0.05)}},
      {"L shape", {Calc(File(LShape()), 0.25, 0.01)}},
      {"comb", {Calc(File(Comb()), 0.25, 0.02), Calc(File(Reversed(Comb())), 0.5, 0.02)}},
      {"staircase", {Calc(File(Staircase()), 0.125, -1)}},
      {"points on every candidate edge", {Calc(File(QuarterSquare(12)), 0.25, -1)}},
      {"points on every candidate edge below the axes",
       {Calc(File(Shifted(QuarterSquare(12), -2, -2.5), ContourKind::Ellipse), 0.25, -1),
        Picture(File(Shifted(Doubled(QuarterSquare(9)), -1.25, -3)), 0.25, -1)}},
      {"star", {Calc(File(Star(1, 500, false)), 0.01, 0.05)}},
      {"dyadic star", {Calc(File(Star(2, 400, true)), 0.125, 0.02)}},
      {"random walk", {Calc(File(Walk(3, 300, 0, 10)), 0.05, 0.1)}},
      {"random walk around the origin, no sign rule",
       {Calc(File(Walk(4, 300, -10, 10), ContourKind::Ellipse), 0.1, -1)}},
      {"below the x axis, no sign rule",
       {Calc(File(Shifted(Star(5, 200, false), 0, -12), ContourKind::Ellipse), 0.05, -1)}},
      {"left of the y axis with the sign rule",
       {Calc(File(Shifted(Star(6, 200, false), -12, -3)), 0.05, 0.05)}},
      {"huge coordinates overflow in the area",
       {Calc(File({{0, 0}, {1e300, 1e300}, {1.5e300, 1e308}, {0, 1e308}, {0, 0}}), 1e299, 0)}},
      {"huge coordinates overflow in a band sum",
       {Calc(File(Zigzag(8e307, 9), ContourKind::Ellipse), 0.25, 0)}},
  };
  for (const auto& scenario : scenarios)
    ExpectIdentical(scenario);
}

TEST(SpeedIdentity, DegenerateRectangles) {
  const Scenario scenarios[] = {
      {"width equal to the step",
       {Calc(File({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), 1.0, 0.1)},
       true},
      {"width twice the step",
       {Calc(File({{0, 0}, {1, 0}, {1, 3}, {0, 3}, {0, 0}}), 0.5, -1)},
       true},
      {"zero width faults", {Calc(File({{1, 0}, {1, 2}, {1, 3}}), 0.25, 0.1)}},
      {"zero width in the picture replay",
       {Picture(File({{1, 0}, {1, 2}, {1, 3}, {1, 1}}), 0.25, 0.1)},
       true},
      {"zero height in the picture replay",
       {Picture(File({{0, 1}, {2, 1}, {3, 1}, {1, 1}}), 0.5, -1)},
       true},
      {"single point", {Calc(File({{1, 1}}), 0.25, 0.1), Picture(File({{1, 1}}), 0.25, 0.1)}},
      {"empty contour", {Calc(File({}), 0.25, 0.1)}, true},
  };
  for (const auto& scenario : scenarios)
    ExpectIdentical(scenario);
}

/// A rectangle put in place by hand, not the contour's bounding one.
struct Box {
  double xMin, xMax, yMin, yMax;
};

struct CraftedCase {
  const char* name;
  Points points;
  ContourKind sourceKind;
  Box box;
  double step;
};

/// Evaluations and moves from a rectangle set by hand, on both engines.
void ExpectSameEvaluations(const CraftedCase& c) {
  const auto prepare = [&c](State& s) {
    testing::LoadFileContour(s, c.points, c.step, -1);
    s.SourceKind = c.sourceKind;
    s.BoxXMin = c.box.xMin;
    s.BoxXMax = c.box.xMax;
    s.BoxYMin = c.box.yMin;
    s.BoxYMax = c.box.yMax;
  };
  auto ref = testing::FreshState();
  prepare(*ref);
  std::vector<std::unique_ptr<State>> states;
  std::vector<Evaluation> scratches;
  RunContext refRun = reference::CalculateRun(*ref);
  for (int step = 0; step < 12; ++step) {
    EvaluateCandidates(*ref, refRun);
    ChooseEdge(*ref, refRun);
    states.push_back(std::make_unique<State>(*ref));
    scratches.push_back(refRun.Scratch);
  }
  for (const FastPath& path : FastPaths()) {
    const KernelsSelected selected(path.kernels);
    auto fast = testing::FreshState();
    prepare(*fast);
    RunContext run = Calculation(*fast, *path.sums);
    for (int step = 0; step < 12; ++step) {
      EvaluateCandidates(*fast, run);
      ChooseEdge(*fast, run);
      const auto i = static_cast<std::size_t>(step);
      const auto diffs = StateDifferences(*fast, run.Scratch, *states[i], scratches[i]);
      EXPECT_TRUE(diffs.empty()) << c.name << ", evaluation " << step + 1 << ", " << Name(path)
                                 << Describe(diffs);
    }
  }
}

TEST(SpeedIdentity, RectanglesSetByHand) {
  // Points on the line y = -1 and above it, then on it and below it; a grid below the axes.
  Points line;
  for (int i = 0; i <= 80; ++i)
    line.push_back({0.125 * i - 5, i % 2 == 0 ? -1 : (i < 40 ? -0.5 : -1.5)});
  const Points grid = Shifted(QuarterSquare(16), -2, -3);
  const CraftedCase cases[] = {
      {"zero height below the axis", line, ContourKind::Ellipse, {-5, 5, -1, -1}, 0.125},
      {"zero height below the axis, sign rule", line, ContourKind::Points, {-5, 5, -1, -1}, 0.125},
      {"zero width left of the axis", grid, ContourKind::Ellipse, {-1, -1, -3, 1}, 0.25},
      {"inverted rectangle", grid, ContourKind::Ellipse, {1, -1, 0.5, -2}, 0.25},
      {"rectangle inside the grid", grid, ContourKind::Points, {-1.5, 1.5, -2.5, 0.5}, 0.25},
      {"step larger than the rectangle", grid, ContourKind::Ellipse, {-1, 1, -2, 0}, 3},
  };
  for (const auto& c : cases)
    ExpectSameEvaluations(c);
}

/// Contours run one after another with the same context, on both engines.
void ExpectSameRunsInOneContext(const std::string& name, const std::vector<Points>& contours) {
  auto ref = testing::FreshState();
  std::vector<std::unique_ptr<State>> states;
  std::vector<Evaluation> scratches;
  {
    RunContext run = reference::CalculateRun(*ref);
    for (const Points& points : contours) {
      testing::LoadFileContour(*ref, points, 0.05, -1);
      StartRun(*ref, run);
      IterateMoves(*ref, run);
      states.push_back(std::make_unique<State>(*ref));
      scratches.push_back(run.Scratch);
    }
  }
  for (const FastPath& path : FastPaths()) {
    const KernelsSelected selected(path.kernels);
    auto fast = testing::FreshState();
    RunContext run = Calculation(*fast, *path.sums);
    for (std::size_t i = 0; i < contours.size(); ++i) {
      testing::LoadFileContour(*fast, contours[i], 0.05, -1);
      StartRun(*fast, run);
      IterateMoves(*fast, run);
      const auto diffs = StateDifferences(*fast, run.Scratch, *states[i], scratches[i]);
      EXPECT_TRUE(diffs.empty()) << name << ", run " << i + 1 << ", " << Name(path)
                                 << Describe(diffs);
    }
  }
}

TEST(SpeedIdentity, OneContextForSeveralRuns) {
  // Contours of one point count and of others.
  ExpectSameRunsInOneContext("several lengths",
                             {Star(11, 300, false), Star(12, 300, true), Walk(13, 301, 0, 4),
                              Star(14, 100, false), Star(11, 300, false)});
  // Short and long by turns: the engine's sums change their way between the runs.
  const int below = PlainSumsBelow;  // segments: a contour of below + 1 points is the first long
  ExpectSameRunsInOneContext(
      "either side of the plain sums' end",
      {Star(15, below, false), Star(16, below + 1, false), Walk(17, below, 0, 4),
       Walk(18, below + 2, 0, 4), Star(15, below, false)});
}

TEST(SpeedIdentity, LengthsEitherSideOfThePlainSumsEnd) {
  // A star of n angles has n + 1 points, n segments.
  for (const int segments : {PlainSumsBelow - 2, PlainSumsBelow - 1, PlainSumsBelow,
                             PlainSumsBelow + 1, 2 * PlainSumsBelow}) {
    const std::string at = std::to_string(segments) + " segments";
    const Scenario scenarios[] = {
        {"star of " + at, {Calc(File(Star(21, segments, false)), 0.02, 0.05)}},
        {"dyadic star of " + at, {Calc(File(Star(22, segments, true)), 0.125, -1)}},
        {"random walk of " + at, {Calc(File(Walk(23, segments + 1, 0, 10)), 0.05, 0.1)}},
        {"reversed star of " + at + ", no sign rule",
         {Calc(File(Reversed(Star(24, segments, false)), ContourKind::Ellipse), 0.05, 0.02)}},
        {"replays of " + at,
         {Picture(File(Star(25, segments, false)), 0.05, 0.05),
          Graph(File(Star(26, segments, true)), 0.125, 0.05)},
         true},
    };
    for (const auto& scenario : scenarios)
      ExpectIdentical(scenario);
  }
}

TEST(SpeedIdentity, StateCarriedAcrossRuns) {
  const Points diamond = testing::Diamond();
  const Scenario scenarios[] = {
      {"diamond, ellipse, reversed diamond",
       {Calc(File(diamond), 0.25, 0.12), Calc(Ellipse("5", "3", "1000"), 0.05, 0.05),
        Calc(File(Reversed(diamond)), 0.125, 0.1)}},
      {"long then short run on one contour",
       {Calc(File(diamond), 0.25, 0.12), Calc(File(diamond), 0.25, 0.3)}},
      {"replays between runs",
       {Calc(File(Star(7, 300, false)), 0.02, 0.05), Picture(File(Comb()), 0.25, 0.02),
        Graph(File(Star(8, 300, true)), 0.125, 0.05), Calc(File(LShape()), 0.5, 0.01)},
       true},
      {"unwritten entries from an earlier run",
       {Calc(Ellipse("5", "3", "1000"), 0.01, 0.05),
        Calc(File({{0, 0}, {0, 2}, {2, 2}}), 0.25, 0.1),
        Calc(File({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), 1.0, 0.1)},
       true},
  };
  for (const auto& scenario : scenarios)
    ExpectIdentical(scenario);
}

TEST(SpeedIdentity, RandomRunSequences) {
  std::mt19937 random(2024);
  const double steps[] = {0.25, 0.125, 0.1, 0.3, 0.05, 1.0 / 3, 0.5, 0.0625};
  for (int s = 0; s < 25; ++s) {
    Scenario scenario;
    scenario.name = "random sequence " + std::to_string(s);
    scenario.dirtyStart = s % 2 == 1;
    for (int r = 0; r < 3; ++r) {
      const unsigned seed = static_cast<unsigned>(random());
      Points points;
      switch (random() % 4) {
        case 0:
          points = Star(seed, 50 + static_cast<int>(random() % 400), true);
          break;
        case 1:
          points = Star(seed, 50 + static_cast<int>(random() % 400), false);
          break;
        case 2:
          points = Walk(seed, 20 + static_cast<int>(random() % 200), 0, 4);
          break;
        default:
          points = Doubled(QuarterSquare(2 + static_cast<int>(random() % 10)));
          break;
      }
      if (random() % 3 == 0) points = Reversed(points);
      const double step = steps[random() % std::size(steps)];
      const double minError2 = (static_cast<int>(random() % 25) - 10) / 100.0;
      const auto variant = static_cast<Variant>(random() % 3);
      scenario.runs.push_back(
          RunSetup{File(points, random() % 4 == 0 ? ContourKind::Ellipse : ContourKind::Points),
                   step, minError2, variant});
    }
    ExpectIdentical(scenario);
  }
}

}  // namespace
}  // namespace rectfit
