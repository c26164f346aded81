// The fast engine against the step-by-step reference: every record, score, edge, result and
// fault must come out bit for bit the same, over single runs and over runs that carry state.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/calculate.h"
#include "app/state/fault.h"
#include "contour/ellipse.h"
#include "engine/engine.h"
#include "reference_engine.h"
#include "testing.h"

namespace rectfit {
namespace {

using testing::Points;

// ---- How a run is set up ----

enum class Variant { Calculate, Picture, Graph };

/// The contour of one run: a sampled ellipse (a, b, n as typed) or points put in as they are.
struct Contour {
  // Text rather than numbers, because BuildContour puts it into the form's fields. A null `a` is
  // what selects the points, both there and in RunOnce.
  const char* a = nullptr;  // ellipse when set
  const char* b = nullptr;
  const char* n = nullptr;
  Points points;
  int sourceKind = 1;  // for points: 1 file (sign rule), 0 without it
};

struct RunSpec {
  Contour contour;
  double step = 0.25;
  double minError2 = 0.1;
  Variant variant = Variant::Calculate;
};

// All runs of a scenario go through one state per engine, so a later run meets whatever the
// earlier ones left in it.
struct Scenario {
  std::string name;
  std::vector<RunSpec> runs;
  bool dirtyStart = false;  // tables and scores hold values from "earlier runs"
};

// Keeps the pointers and copies no text, so the strings must outlive the contour, as literals do.
Contour Ellipse(const char* a, const char* b, const char* n) {
  Contour c;
  c.a = a;
  c.b = b;
  c.n = n;
  return c;
}

Contour File(Points points, int sourceKind = 1) {
  Contour c;
  c.points = std::move(points);
  c.sourceKind = sourceKind;
  return c;
}

/// What a run hands back besides the state.
struct Outcome {
  // These defaults remain when a run faults before it reports, and a replay never fills type1,
  // type2 or moves. An engine that faults where the other finishes a calculation therefore differs
  // in more than the fault text.
  std::string fault = "none";
  std::uint64_t type1 = 0, type2 = 0;
  int moves = -1;
  std::vector<int> movedEdges;
  std::uint64_t graphArea = 0;
  int counter = 0;
};

// Comparing integers tells 0.0 from -0.0 and lets a NaN equal one with the same bits; == on
// doubles would do the opposite in both cases.
std::uint64_t Bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

/// The two engines behind one interface, so that one run procedure drives both.
struct FastEngine {
  using Run = RunContext;
  static Run Calculation(State& s) { return CalculateRun(s); }
  static Run Replay(State& s, int& counter) { return ReplayRun(s, counter); }
  static void Start(State& s, Run& run) { StartRun(s, run); }
  static void Iterate(State& s, Run& run) { IterateMoves(s, run); }
  static void Results(State& s, Run& run, Outcome& out) {
    const auto results = ShowResults(s, run);
    out.type1 = Bits(results.Type1);
    out.type2 = Bits(results.Type2);
    out.moves = results.Moves;
  }
};

// Must offer the same Run type and the same five static functions as FastEngine, because RunOnce
// reaches either engine only through its template parameter.
struct ReferenceEngine {
  using Run = reference::RunContext;
  static Run Calculation(State& s) { return reference::CalculateRun(s); }
  static Run Replay(State& s, int& counter) { return reference::ReplayRun(s, counter); }
  static void Start(State& s, Run& run) { reference::StartRun(s, run); }
  static void Iterate(State& s, Run& run) { reference::IterateMoves(s, run); }
  static void Results(State& s, Run& run, Outcome& out) {
    const auto results = reference::ShowResults(s, run);
    out.type1 = Bits(results.Type1);
    out.type2 = Bits(results.Type2);
    out.moves = results.Moves;
  }
};

/// Puts the contour in place as Calculate or a replay does before its run.
void BuildContour(State& s, const Contour& contour, int& counter) {
  if (contour.a != nullptr) {
    // The C locale fixes the decimal sign for the typed values, whatever the machine is set to.
    FieldForm form(QLocale::c());
    form.Edit[1] = contour.a;
    form.Edit[2] = contour.b;
    form.Edit[3] = contour.n;
    GenerateEllipse(s, form, counter);
  } else {
    // RunOnce has already put both values in the state. They are copied out first, so that the
    // loader is given them apart from the state it works on.
    const double step = s.Step, minError2 = s.MinError2;
    testing::LoadFileContour(s, contour.points, step, minError2);
  }
}

// Takes one run from contour to outcome, with the engine chosen at compile time so that both pass
// through the same steps. A fault ends the run early but not the scenario: its text goes into the
// outcome, and the state stays as the fault left it for the comparison and the next run.
template <class Engine>
Outcome RunOnce(State& s, const RunSpec& spec) {
  Outcome out;
  int counter = 0;
  try {
    // Threshold and step must be set before BuildContour, which reads them back from the state for
    // a file contour.
    s.MinError2 = spec.minError2;
    s.Step = spec.step;
    const int kind = spec.contour.a != nullptr ? 0 : spec.contour.sourceKind;
    if (spec.variant == Variant::Calculate) {
      // A calculation counts in the state's own LoopIndex, while a replay counts in the local
      // `counter`. Outcome::counter is therefore 0 for each calculation, and its loop index is
      // compared as part of the state.
      BuildContour(s, spec.contour, s.LoopIndex);
      // Set after the contour is built, so that it replaces anything the building put there, and
      // before Calculation is handed the state.
      s.SourceKind = kind;
      auto run = Engine::Calculation(s);
      Engine::Start(s, run);
      Engine::Iterate(s, run);
      Engine::Results(s, run, out);
    } else {
      BuildContour(s, spec.contour, counter);
      // The value 7 is neither of the kinds 0 and 1 used here, so a replay that wrote its own kind
      // into this flag in one engine alone would show up in the state comparison.
      s.SourceKind = 7;  // a replay never touches Calculate's source flag
      s.ReplaySourceKind = kind;
      // A picture replay leaves the -1 in place, so both engines report the same bits for it. The
      // variable has to outlive Start and Iterate, since the run holds its address in the graph
      // case.
      double graphArea = -1;
      auto run = Engine::Replay(s, counter);
      if (spec.variant == Variant::Picture) {
        run.SkipZeroStartArea = true;
        // The edges are gathered in the order the callback reports them, straight into the
        // outcome, so those moved before a fault are kept and compared too. The reference stays
        // valid because `out` outlives `run`.
        run.AfterMove = [&out](int edge) { out.movedEdges.push_back(edge); };
      } else {
        run.GraphContourArea = &graphArea;
      }
      Engine::Start(s, run);
      Engine::Iterate(s, run);
      out.graphArea = Bits(graphArea);
    }
  } catch (const Fault& fault) {
    out.fault = fault.what();
  }
  // Copied outside the try block, so a replay that faulted also reports how far its counter got.
  out.counter = counter;
  return out;
}

/// Values that earlier runs might have left: the same for both engines.
void Dirty(State& s) {
  // The generator is local and its seed fixed, so calling this once on each state fills both with
  // the same values.
  std::mt19937_64 random(77);
  std::uniform_real_distribution<double> value(-2, 2);
  // Record MaxRecords is included. In the second index and in the arrays below, entry 0 is left as
  // it was, because edges are numbered 1 to 4 and the clip areas filled here 1 to 8.
  for (int r = 0; r <= MaxRecords; ++r) {
    for (int j = 1; j <= 4; ++j) {
      s.StepError2[r][j] = value(random);
      s.StepCutArea[r][j] = value(random);
    }
    s.ChosenEdge[r] = 1 + static_cast<int>(random() % 4);
  }
  for (int j = 1; j <= 4; ++j)
    s.EdgeScore[j] = value(random);
  for (int k = 1; k <= 8; ++k)
    s.ClipArea[k] = value(random);
  // Has to follow the loop, which would otherwise replace it with a random value.
  s.StepError2[1][1] = 0.75;
}

// ---- Comparing bit for bit ----

std::string Hex(const void* p, std::size_t size) {
  std::ostringstream text;
  text << std::hex;
  // Going from the last byte to the first puts the high digits in front on a little-endian
  // machine, so 1.0 reads 3ff0000000000000. Dividing by 16 and taking the remainder writes two
  // digits for each byte, keeping the zero in 05 that std::hex alone would drop.
  for (std::size_t i = size; i-- > 0;)
    text << static_cast<int>(static_cast<const unsigned char*>(p)[i]) / 16
         << static_cast<int>(static_cast<const unsigned char*>(p)[i]) % 16;
  return text.str();
}

template <class T>
void ExpectSameValue(const T& fast, const T& ref, const std::string& what,
                     std::vector<std::string>& diffs) {
  // Compares the stored bytes, so T must be a plain value without padding, as the int and double
  // fields are. Unequal zeros and NaNs are told apart here just as in Bits.
  if (std::memcmp(&fast, &ref, sizeof(T)) != 0) {
    std::ostringstream text;
    // The stream prints six significant digits by default, so two doubles that differ in the last
    // bit look alike in decimal. The hex form shows where they part.
    text << what << ": fast " << fast << " (" << Hex(&fast, sizeof(T)) << ") reference " << ref
         << " (" << Hex(&ref, sizeof(T)) << ")";
    diffs.push_back(text.str());
  }
}

template <class T, std::size_t N>
void ExpectSameArray(const std::array<T, N>& fast, const std::array<T, N>& ref,
                     const std::string& what, std::vector<std::string>& diffs) {
  // Each difference is named by its index, and a table adds the row in front, as in
  // StepError2[3][2].
  for (std::size_t i = 0; i < N; ++i)
    ExpectSameValue(fast[i], ref[i], what + "[" + std::to_string(i) + "]", diffs);
}

template <std::size_t N, std::size_t M>
void ExpectSameTable(const std::array<std::array<double, M>, N>& fast,
                     const std::array<std::array<double, M>, N>& ref, const std::string& what,
                     std::vector<std::string>& diffs) {
  for (std::size_t r = 0; r < N; ++r)
    ExpectSameArray(fast[r], ref[r], what + "[" + std::to_string(r) + "]", diffs);
}

/// Every field of the state, bit for bit; returns the differences found (at most a few).
std::vector<std::string> StateDifferences(const State& f, const State& r) {
  // Fields are compared by name so that a report says which one differs. A field added to State is
  // checked only once it has a line here.
  std::vector<std::string> d;
  ExpectSameValue(f.PointCount, r.PointCount, "PointCount", d);
  ExpectSameArray(f.PointX, r.PointX, "PointX", d);
  ExpectSameArray(f.PointY, r.PointY, "PointY", d);
  ExpectSameValue(f.Step, r.Step, "Step", d);
  ExpectSameValue(f.MinError2, r.MinError2, "MinError2", d);
  ExpectSameValue(f.SourceKind, r.SourceKind, "SourceKind", d);
  ExpectSameValue(f.DataXMax, r.DataXMax, "DataXMax", d);
  ExpectSameValue(f.DataXMin, r.DataXMin, "DataXMin", d);
  ExpectSameValue(f.DataYMax, r.DataYMax, "DataYMax", d);
  ExpectSameValue(f.DataYMin, r.DataYMin, "DataYMin", d);
  ExpectSameValue(f.BoxXMax, r.BoxXMax, "BoxXMax", d);
  ExpectSameValue(f.BoxXMin, r.BoxXMin, "BoxXMin", d);
  ExpectSameValue(f.BoxYMax, r.BoxYMax, "BoxYMax", d);
  ExpectSameValue(f.BoxYMin, r.BoxYMin, "BoxYMin", d);
  ExpectSameValue(f.CandXMax, r.CandXMax, "CandXMax", d);
  ExpectSameValue(f.CandXMin, r.CandXMin, "CandXMin", d);
  ExpectSameValue(f.CandYMax, r.CandYMax, "CandYMax", d);
  ExpectSameValue(f.CandYMin, r.CandYMin, "CandYMin", d);
  ExpectSameArray(f.CandArea, r.CandArea, "CandArea", d);
  ExpectSameArray(f.ClipArea, r.ClipArea, "ClipArea", d);
  ExpectSameArray(f.EdgeScore, r.EdgeScore, "EdgeScore", d);
  // Whole tables are compared, not just the records of the latest run, so an entry that one engine
  // writes and the other leaves alone is found as well. Dirty and earlier runs give such entries
  // values that make this visible.
  ExpectSameTable(f.StepError2, r.StepError2, "StepError2", d);
  ExpectSameTable(f.StepCutArea, r.StepCutArea, "StepCutArea", d);
  ExpectSameArray(f.ChosenEdge, r.ChosenEdge, "ChosenEdge", d);
  ExpectSameValue(f.StepCount, r.StepCount, "StepCount", d);
  ExpectSameValue(f.ContourArea, r.ContourArea, "ContourArea", d);
  ExpectSameValue(f.ContourAreaCopy, r.ContourAreaCopy, "ContourAreaCopy", d);
  ExpectSameValue(f.WorkArea, r.WorkArea, "WorkArea", d);
  ExpectSameValue(f.SegmentTerm, r.SegmentTerm, "SegmentTerm", d);
  ExpectSameValue(f.LoopIndex, r.LoopIndex, "LoopIndex", d);
  ExpectSameValue(f.ReplaySourceKind, r.ReplaySourceKind, "ReplaySourceKind", d);
  ExpectSameValue(f.ReplayStepCount, r.ReplayStepCount, "ReplayStepCount", d);
  return d;
}

// Keeps a failure readable: with ten differences, the first six are printed and then "... 4 more".
std::string Describe(const std::vector<std::string>& diffs) {
  std::string text;
  for (std::size_t i = 0; i < diffs.size() && i < 6; ++i)
    text += "\n  " + diffs[i];
  if (diffs.size() > 6) text += "\n  ... " + std::to_string(diffs.size() - 6) + " more";
  return text;
}

/// Runs the scenario on both engines, each on a state of its own, and compares after each run.
void ExpectIdentical(const Scenario& scenario) {
  auto fast = testing::FreshState();
  auto ref = testing::FreshState();
  if (scenario.dirtyStart) {
    Dirty(*fast);
    Dirty(*ref);
  }
  // The checks are EXPECTs, so the scenario goes on after a mismatch. Later runs then start from
  // states that already differ, which makes the first run reported the one to look at.
  for (std::size_t i = 0; i < scenario.runs.size(); ++i) {
    const Outcome f = RunOnce<FastEngine>(*fast, scenario.runs[i]);
    const Outcome r = RunOnce<ReferenceEngine>(*ref, scenario.runs[i]);
    const std::string where = scenario.name + ", run " + std::to_string(i + 1);
    EXPECT_EQ(f.fault, r.fault) << where;
    EXPECT_EQ(f.type1, r.type1) << where;
    EXPECT_EQ(f.type2, r.type2) << where;
    EXPECT_EQ(f.moves, r.moves) << where;
    EXPECT_EQ(f.movedEdges, r.movedEdges) << where;
    EXPECT_EQ(f.graphArea, r.graphArea) << where;
    EXPECT_EQ(f.counter, r.counter) << where;
    const auto diffs = StateDifferences(*fast, *ref);
    EXPECT_TRUE(diffs.empty()) << where << Describe(diffs);
  }
}

// ---- Contours ----

Points Reversed(Points points) {
  // Walking the same outline the other way flips the sign of its signed area while the shape stays
  // the same.
  std::reverse(points.begin(), points.end());
  return points;
}

Points WithoutLast(Points points) {
  // Opens a contour whose last point repeats the first. The list must not be empty, since pop_back
  // on an empty vector is undefined.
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
  // Works on the copy taken by value, so the caller's points stay where they were.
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
  // The teeth are walked from right to left, on from the base's end at (6, 0). Tooth 5 adds (6,
  // 4), (5.5, 4), (5.5, 1) and (5, 1), and tooth 4 then rises from there to (5, 4).
  for (int tooth = 5; tooth >= 0; --tooth) {
    p.push_back({tooth + 1.0, 4});
    p.push_back({tooth + 0.5, 4});
    p.push_back({tooth + 0.5, 1});
    p.push_back({tooth + 0.0, 1});
  }
  // Replaces the (0, 1) of the last tooth, so the walk goes from (0.5, 1) straight to (0, 4) and
  // then down the left side to the origin.
  p.back() = {0, 4};
  p.push_back({0, 0});
  return p;
}

/// A staircase with points on every quarter line.
Points Staircase() {
  Points p{{0, 0}};
  // Each turn goes right and then up by a quarter: i = 0 adds (0.25, 0) and (0.25, 0.25), and i =
  // 7 ends at (2, 2), from where the outline returns through (0, 2).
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
  // Sorting makes the points go round the centre in one direction instead of jumping across it.
  std::sort(angles.begin(), angles.end());
  Points p;
  for (const double a : angles) {
    // The two coordinates draw separate radii, so a point need not lie on the ray of its angle.
    // With radii up to 5 around (5, 5), both coordinates stay within 0 to 10.
    double x = 5 + radius(random) * std::cos(a), y = 5 + radius(random) * std::sin(a);
    if (dyadic) {
      // Rounds to eighths, which a double holds exactly: 3.14 becomes 25 / 8 = 3.125. Points can
      // then fall exactly on lines that steps such as 0.125 reach.
      x = std::round(x * 8) / 8;
      y = std::round(y * 8) / 8;
    }
    p.push_back({x, y});
  }
  // Repeats the first point to close the outline, which needs a count of at least 1.
  p.push_back(p.front());
  return p;
}

/// A random walk: a polygon that crosses itself, with segments in every direction.
Points Walk(unsigned seed, int count, double lo, double hi) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(lo, hi);
  Points p;
  // Inside braces the draws are evaluated from left to right, so x comes before y with any
  // compiler. The first point is not repeated at the end.
  for (int i = 0; i < count; ++i)
    p.push_back({coordinate(random), coordinate(random)});
  return p;
}

/// A square of n × n quarter cells walked around its border: many points on candidate edges.
Points QuarterSquare(int n) {
  // Each side leaves its end corner to the next one, so no corner comes twice in a row. The last
  // loop runs down to 0 and repeats the start: n = 2 gives 2 + 2 + 2 + 3 = 9 points.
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
  // With h = 8e307, as the overflow case has it, 2h = 1.6e308 still fits in a double while 3h does
  // not. A sum of a few such heights can thus overflow although each term is finite.
  Points p;
  for (int i = 0; i < count; ++i)
    p.push_back({static_cast<double>(i % 2), i % 2 == 0 ? h : -h});
  return p;
}

// The braces fill RunSpec by position, here and in the next two helpers, so the order of its
// fields matters: step and threshold are both doubles, and a swap would compile.
RunSpec Calc(Contour contour, double step, double minError2) {
  return RunSpec{std::move(contour), step, minError2, Variant::Calculate};
}

RunSpec Picture(Contour contour, double step, double minError2) {
  return RunSpec{std::move(contour), step, minError2, Variant::Picture};
}

RunSpec Graph(Contour contour, double step, double minError2) {
  return RunSpec{std::move(contour), step, minError2, Variant::Graph};
}

// ---- The table ----

TEST(SpeedIdentity, Ellipses) {
  // A fault is an expected outcome in this table, not a failure. Both engines must raise the same
  // text at a point where they leave the same state. The last scenario runs its replays on the
  // state that the calculation before them filled.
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
  // The second argument of File is the source kind, with 0 turning the sign rule off. In the first
  // huge case 1.5e300 × 1e308 is far beyond the largest double, about 1.8e308, and whatever comes
  // of it has to match bit for bit.
  const Scenario scenarios[] = {
      {"diamond", {Calc(File(diamond), 0.25, 0.12)}},
      {"reversed diamond", {Calc(File(Reversed(diamond)), 0.25, 0.12)}},
      {"open diamond", {Calc(File(WithoutLast(diamond)), 0.25, 0.12)}},
      {"diamond without the sign rule", {Calc(File(diamond, 0), 0.25, 0.12)}},
      {"diamond until the collapse", {Calc(File(diamond), 0.25, -1)}},
      {"diamond, step above its size", {Calc(File(diamond), 3, 0.01)}},
      {"doubled points", {Calc(File(Doubled(diamond)), 0.125, 0.05)}},
      {"L shape", {Calc(File(LShape()), 0.25, 0.01)}},
      {"comb", {Calc(File(Comb()), 0.25, 0.02), Calc(File(Reversed(Comb())), 0.5, 0.02)}},
      {"staircase", {Calc(File(Staircase()), 0.125, -1)}},
      {"points on every candidate edge", {Calc(File(QuarterSquare(12)), 0.25, -1)}},
      {"star", {Calc(File(Star(1, 500, false)), 0.01, 0.05)}},
      {"dyadic star", {Calc(File(Star(2, 400, true)), 0.125, 0.02)}},
      {"random walk", {Calc(File(Walk(3, 300, 0, 10)), 0.05, 0.1)}},
      {"random walk around the origin, no sign rule",
       {Calc(File(Walk(4, 300, -10, 10), 0), 0.1, -1)}},
      {"below the x axis, no sign rule",
       {Calc(File(Shifted(Star(5, 200, false), 0, -12), 0), 0.05, -1)}},
      {"left of the y axis with the sign rule",
       {Calc(File(Shifted(Star(6, 200, false), -12, -3)), 0.05, 0.05)}},
      {"huge coordinates overflow in the area",
       {Calc(File({{0, 0}, {1e300, 1e300}, {1.5e300, 1e308}, {0, 1e308}, {0, 0}}), 1e299, 0)}},
      {"huge coordinates overflow in a band sum", {Calc(File(Zigzag(8e307, 9), 0), 0.25, 0)}},
  };
  for (const auto& scenario : scenarios)
    ExpectIdentical(scenario);
}

TEST(SpeedIdentity, DegenerateRectangles) {
  // The closing `true` is dirtyStart. These contours leave little or no room for moves: a width of
  // 1 is used up by one step of 1.0 or by two of 0.5, and some have no width or height from the
  // start.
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

TEST(SpeedIdentity, StateCarriedAcrossRuns) {
  const Points diamond = testing::Diamond();
  // The order of the runs is the point here. A run that writes fewer records than the one before
  // leaves old entries behind it, and these must agree in both engines as much as the new ones.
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
  // A fixed seed keeps the choices made with % the same everywhere. The coordinates come from
  // standard distributions, whose values may vary between libraries, but within a run both engines
  // are handed the same points.
  std::mt19937 random(2024);
  // 0.25, 0.125, 0.5 and 0.0625 are exact in binary and the others are not, so both exact and
  // rounded edge positions occur.
  const double steps[] = {0.25, 0.125, 0.1, 0.3, 0.05, 1.0 / 3, 0.5, 0.0625};
  for (int s = 0; s < 25; ++s) {
    Scenario scenario;
    scenario.name = "random sequence " + std::to_string(s);
    scenario.dirtyStart = s % 2 == 1;
    for (int r = 0; r < 3; ++r) {
      const unsigned seed = static_cast<unsigned>(random());
      Points points;
      // The sizes stay moderate: stars have 50 to 449 corners, walks 20 to 219 points, and the
      // squares 2 to 11 cells a side with every point doubled.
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
      // Gives thresholds from -0.10 to 0.14 in steps of 0.01. The cast must come before the
      // subtraction: the remainder is unsigned, and 3 - 10 would wrap to a huge number.
      const double minError2 = (static_cast<int>(random() % 25) - 10) / 100.0;
      // Relies on Variant having exactly three values numbered from 0, so the remainder must
      // change along with the enum.
      const auto variant = static_cast<Variant>(random() % 3);
      // About one run in four goes without the sign rule. Every contour here is a file contour,
      // since the points are made in this loop.
      scenario.runs.push_back(
          RunSpec{File(points, random() % 4 == 0 ? 0 : 1), step, minError2, variant});
    }
    ExpectIdentical(scenario);
  }
}

}  // namespace
}  // namespace rectfit
