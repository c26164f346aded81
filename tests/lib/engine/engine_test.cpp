/*
 * Checks the engine that shrinks a rectangle around a contour one edge and one step at a time,
 * recording each move's errors. The tests load a contour into a state, build a run context from
 * it, then call StartRun, which writes record 1, and either EvaluateCandidates or ChooseEdge
 * singly or IterateMoves for the whole run, with ShowResults last. State, records and scores are
 * shared between these steps and partly survive into the next run, which several tests pin down.
 * The last tests hold RunEngine, which takes values and returns records, to the same outcome as
 * the separate steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "calculate/calculate.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "engine/engine.h"
#include "engine/runengine.h"
#include "runvariants.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::Diamond;
using testing::FreshState;
using testing::LoadFileContour;

// Only a Fault is turned into text; another exception passes through and fails the test. An action
// that ends normally gives "no fault", so success and failure can be compared as strings.
std::string FaultText(const std::function<void()>& action) {
  try {
    action();
  } catch (const Fault& fault) {
    return fault.what();
  }
  return "no fault";
}

// ---- Contour area and record 1 ----

TEST(StartRun, DiamondAreaAndRecordOne) {
  struct Case {
    const char* name;
    bool reversed;
    bool dropLast;
    ContourKind sourceKind;
    double area;
  };
  // The starting rectangle is 2 × 2, so the error is (4 - area) / 4: 0.5 for the closed diamond.
  // Reversing the points must not change the area, while the same points marked as an ellipse give
  // 4 and an error of 0. The areas are sums of binary fractions, such as 2.21875 = 71/32, so they
  // can be compared exactly.
  const Case cases[] = {
      {"closed diamond", false, false, ContourKind::Points, 2.0},
      {"reversed diamond", true, false, ContourKind::Points, 2.0},
      {"open diamond", false, true, ContourKind::Points, 2.21875},
      {"no sign rule", false, false, ContourKind::Ellipse, 4.0},
  };
  for (const auto& c : cases) {
    auto s = FreshState();
    auto points = Diamond();
    if (c.reversed) std::reverse(points.begin(), points.end());
    if (c.dropLast) points.pop_back();
    LoadFileContour(*s, points, 0.25, 0.12);
    // The kind is set after loading and before the run context is built, so CalculateRun and
    // StartRun both see this case's kind.
    s->SourceKind = c.sourceKind;
    RunContext run = CalculateRun(*s);
    StartRun(*s, run);
    EXPECT_EQ(s->ContourArea, c.area) << c.name;
    EXPECT_EQ(s->ContourAreaCopy, c.area) << c.name;
    EXPECT_EQ(s->WorkArea, 4.0) << c.name;
    EXPECT_EQ(run.Scratch.CandArea[1], 4.0) << c.name;
    EXPECT_EQ(s->StepError2[1][1], (4.0 - c.area) / 4.0) << c.name;
    // Record 1 describes the start, before a move. Its edge is the right one, number 1, so the
    // starting error in column 1 is found the same way as a later record's:
    // StepError2[r][ChosenEdge[r]].
    EXPECT_EQ(s->ChosenEdge[1], EdgeRight) << c.name;
    EXPECT_EQ(s->StepCount, 1) << c.name;
  }
}

TEST(StartRun, ZeroStartingAreaFaultsExceptInThePictureReplay) {
  struct Case {
    const char* name;
    testing::Points points;
    const char* text;
  };
  // A number other than 0 divided by 0 gives the first text and 0 / 0 the second. All three
  // contours have a rectangle without area, which would be the divisor of the starting error.
  const Case cases[] = {
      {"one horizontal line", {{0, 1}, {2, 1}, {3, 1}}, "Floating point division by zero"},
      {"one vertical line", {{1, 0}, {1, 2}}, "Invalid floating point operation"},
      {"single point", {{1, 1}}, "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    auto s = FreshState();
    LoadFileContour(*s, c.points, 0.25, 0.1);
    RunContext run = CalculateRun(*s);
    EXPECT_EQ(FaultText([&] { StartRun(*s, run); }), c.text) << c.name;

    // This value must come through the replay unchanged: with SkipZeroStartArea the starting error
    // is not computed, and the cell keeps what it held.
    s->StepError2[1][1] = 0.75;  // left by an earlier run
    int counter = 0;
    RunContext replay = ReplayRun(*s, counter);
    QuirkVariant picture;
    picture.SkipZeroStartArea = true;
    replay.Variant = &picture;
    StartRun(*s, replay);
    EXPECT_EQ(s->StepError2[1][1], 0.75) << c.name;
    // The record is counted although its error was not written, and in the replay's own counter.
    EXPECT_EQ(s->ReplayStepCount, 1) << c.name;
  }
}

TEST(StartRun, GraphVariantKeepsItsOwnCopy) {
  auto s = FreshState();
  LoadFileContour(*s, Diamond(), 0.25, 0.12);
  // The 9 marks the shared copy. With OwnContourArea set, the contour area of 2 goes to graphArea
  // and the mark has to survive.
  s->ContourAreaCopy = 9;
  s->ReplaySourceKind = ContourKind::Points;
  double graphArea = 0;
  int counter = 0;
  RunContext run = ReplayRun(*s, counter);
  QuirkVariant graph;
  graph.OwnContourArea = &graphArea;
  run.Variant = &graph;
  StartRun(*s, run);
  EXPECT_EQ(graphArea, 2.0);
  EXPECT_EQ(s->ContourAreaCopy, 9.0);
  EXPECT_EQ(s->StepCount, 0);  // Calculate's counter is not the replay's
}

// ---- What carries from run to run ----

/// Cells an earlier run left in the engine's memory, the same in every state they go to.
void LeaveMemory(EngineMemory& memory) {
  // Twelve rows are filled because RunOutcome and MemoryText print twelve, so a row that a run
  // does not reach is compared too. The values differ from column to column within a row (0.03,
  // 0.04, 0.05, 0.06 in row 2), so a mixed-up column would show.
  for (int r = 1; r <= 12; ++r) {
    for (int j = 1; j <= 4; ++j)
      memory.StepError2[r][j] = 0.01 * (r + j);
  }
  memory.EdgeScore = {0, 3, 1, 4, 1};
  memory.ContourAreaCopy = 5;
}

/// Every cell of the engine's state outside its memory and its inputs, and of the run's own
/// scratch, made NaN: a run that read one before writing it would carry the NaN into its records
/// or fault.
void SpoilScratch(EngineState& s, Evaluation& e) {
  const double nan = std::nan("");
  s.ContourArea = s.WorkArea = s.SegmentTerm = nan;
  e.CandXMax = e.CandXMin = e.CandYMax = e.CandYMin = nan;
  e.CandArea.fill(nan);
  e.ClipArea.fill(nan);
}

/// The records, the memory and the rectangle a run left, as text, or its fault's; with `spoiled`,
/// on a state and a scratch spoilt first.
std::string RunOutcome(State& s, QuirkVariant* variant, bool spoiled) {
  RunContext run = CalculateRun(s);
  run.Variant = variant;
  // The scratch belongs to the run context, so it can be spoilt only after CalculateRun has built
  // it, and must be before StartRun writes to it.
  if (spoiled) SpoilScratch(s, run.Scratch);
  // The fault is caught here so that the records written before it still go into the text.
  const std::string fault = FaultText([&] {
    StartRun(s, run);
    IterateMoves(s, run);
    if (variant == nullptr) ShowResults(s, run);
  });
  std::string text = fault + " records " + std::to_string(s.StepCount);
  // std::to_string writes six decimals, so outcomes are compared to that precision; a NaN comes
  // out as text containing "nan", which the test looks for.
  const auto add = [&text](double value) { text += ' ' + std::to_string(value); };
  // The rows are printed whatever StepCount says, so cells left over beyond the last record count
  // as part of the outcome.
  for (int r = 1; r <= 12; ++r) {
    text += " edge " + std::to_string(s.ChosenEdge[r]);
    for (int j = 1; j <= 4; ++j) {
      add(s.StepError2[r][j]);
      add(s.StepCutArea[r][j]);
    }
  }
  for (int j = 1; j <= 4; ++j)
    add(s.EdgeScore[j]);
  for (const double edge : {s.ContourAreaCopy, s.BoxXMin, s.BoxXMax, s.BoxYMin, s.BoxYMax})
    add(edge);
  return text;
}

TEST(EngineMemory, HoldsEverythingARunReadsBeforeItWritesIt) {
  enum class Variant { Calculate, Picture, Graph };
  struct Case {
    const char* name;
    testing::Points points;
    double step;
    Variant variant;
  };
  // Each case after the first leads a run to a cell it does not write: an error of a candidate
  // without area, a score of an empty strip, the starting error, or the contour area copy. What is
  // then read has to come from the engine's memory, not from scratch.
  const Case cases[] = {
      {"the diamond's run", Diamond(), 0.25, Variant::Calculate},
      {"candidates without area keep their errors",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
       1.0,
       Variant::Calculate},
      {"a strip without segments keeps its score",
       {{0, 0}, {0, 2}, {2, 2}},
       0.25,
       Variant::Calculate},
      {"the picture's run on a line keeps the starting error",
       {{0, 1}, {2, 1}, {3, 1}},
       0.25,
       Variant::Picture},
      {"the graph's run keeps the contour area copy", Diamond(), 0.25, Variant::Graph},
  };
  for (const auto& c : cases) {
    std::string outcomes[2];
    for (const bool spoiled : {false, true}) {
      // Each pass gets a new state with the same memory put in, so the spoiling is the only
      // difference between the two.
      auto s = FreshState();
      LoadFileContour(*s, c.points, c.step, 0.12);
      LeaveMemory(*s);
      double graphArea = 0;
      QuirkVariant variant;
      variant.SkipZeroStartArea = c.variant == Variant::Picture;
      if (c.variant == Variant::Graph) variant.OwnContourArea = &graphArea;
      outcomes[spoiled ? 1 : 0] =
          RunOutcome(*s, c.variant == Variant::Calculate ? nullptr : &variant, spoiled);
    }
    EXPECT_EQ(outcomes[1], outcomes[0]) << c.name;
    // Equal texts alone would not do: if the clean run also held a NaN, the comparison could pass
    // with it on both sides.
    EXPECT_EQ(outcomes[0].find("nan"), std::string::npos) << c.name << ": " << outcomes[0];
  }
}

// ---- Candidate evaluation ----

TEST(EvaluateCandidates, DiamondRecordTwo) {
  auto s = FreshState();
  LoadFileContour(*s, Diamond(), 0.25, 0.12);
  RunContext run = CalculateRun(*s);
  StartRun(*s, run);
  EvaluateCandidates(*s, run);

  EXPECT_EQ(run.Scratch.CandXMax, 1.75);
  EXPECT_EQ(run.Scratch.CandXMin, 0.25);
  EXPECT_EQ(run.Scratch.CandYMax, 1.75);
  EXPECT_EQ(run.Scratch.CandYMin, 0.25);
  // Slots 1 to 4 hold the contour's area inside each candidate rectangle, slots 5 to 8 the area
  // each move cuts off, in the order right, left, top, bottom.
  const double clip[] = {2.28125, 1.78125, 1.78125, 2.28125, 0.09375, 0.40625, 0.40625, 0.09375};
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(run.Scratch.ClipArea[k], clip[k - 1]) << "ClipArea " << k;
  // Moving one edge by 0.25 leaves 1.75 × 2 = 3.5. The error is (3.5 - 2.28125) / 3.5 = 39/112 for
  // the right edge, and the score is that error divided by the area cut off: (39/112) / 0.09375 =
  // 26/7. For the left edge it is (55/112) / 0.40625 = 110/91. Much error removed for little
  // contour lost scores high.
  const double error2[] = {39.0 / 112, 55.0 / 112, 55.0 / 112, 39.0 / 112};
  const double score[] = {26.0 / 7, 110.0 / 91, 110.0 / 91, 26.0 / 7};
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(run.Scratch.CandArea[j], 3.5) << j;
    EXPECT_DOUBLE_EQ(s->StepError2[2][j], error2[j - 1]) << j;
    EXPECT_EQ(s->StepCutArea[2][j], clip[4 + j - 1]) << j;
    EXPECT_DOUBLE_EQ(s->EdgeScore[j], score[j - 1]) << j;
  }
  EXPECT_EQ(s->StepCount, 2);
  // The mirrored candidates tie bit for bit.
  EXPECT_EQ(s->EdgeScore[1], s->EdgeScore[4]);
  // Exact equality matters here: a difference in the last bit would let rounding, not the lowest
  // edge number, decide between the two.
  EXPECT_EQ(s->EdgeScore[2], s->EdgeScore[3]);
}

TEST(EvaluateCandidates, UnwrittenEntriesKeepTheirValues) {
  // A 1 × 1 square with step 1: both candidates of each axis have zero area and every strip
  // that a candidate removes holds segment starts, so only the type II entries stay.
  auto s = FreshState();
  LoadFileContour(*s, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1.0, 0.1);
  RunContext run = CalculateRun(*s);
  StartRun(*s, run);
  // Row 2 is filled between the two calls because EvaluateCandidates works on the record after the
  // start. The values 1.5 to 4.5 are distinct, so one copied between columns would be noticed.
  for (int j = 1; j <= 4; ++j)
    s->StepError2[2][j] = 0.5 + j;
  s->EdgeScore = {0, 7, 7, 7, 7};
  EvaluateCandidates(*s, run);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(run.Scratch.CandArea[j], 0) << j;
    EXPECT_EQ(s->StepError2[2][j], 0.5 + j) << j;
  }

  // No segment starts in strip 1 (only the last point lies there): its score stays.
  auto t = FreshState();
  LoadFileContour(*t, {{0, 0}, {0, 2}, {2, 2}}, 0.25, 0.1);
  t->EdgeScore = {0, 11, 12, 13, 14};
  RunContext run2 = CalculateRun(*t);
  StartRun(*t, run2);
  EvaluateCandidates(*t, run2);
  // The score divides by the area cut off, so with 0 here there is no quotient to store, and the
  // 11 set before StartRun is still there after both steps.
  EXPECT_EQ(run2.Scratch.ClipArea[5], 0);
  EXPECT_EQ(t->StepCutArea[2][1], 0);
  EXPECT_EQ(t->EdgeScore[1], 11);
}

// ---- The whole run ----

TEST(IterateMoves, DiamondRunOfSixRecords) {
  auto s = FreshState();
  LoadFileContour(*s, Diamond(), 0.25, 0.12);
  RunContext run = CalculateRun(*s);
  StartRun(*s, run);
  IterateMoves(*s, run);
  // The rows below are read only up to record 6, so a run of another length stops the test here.
  ASSERT_EQ(s->StepCount, 6);

  struct Row {
    Edge edge;
    double error2;
    double cut;
    double xmin, xmax, ymin, ymax;
  };
  // Rectangles after each record's move, from the worked run.
  const Row rows[] = {
      {EdgeRight, 0.5, 0, 0, 2, 0, 2},
      {EdgeRight, 39.0 / 112, 0.09375, 0, 1.75, 0, 2},
      {EdgeBottom, 0.275510204081633, 0.09375, 0, 1.75, 0.25, 2},
      {EdgeLeft, 0.261904761904762, 0.40625, 0.25, 1.75, 0.25, 2},
      {EdgeRight, 0.171428571428571, 0.375, 0.25, 1.5, 0.25, 2},
      {EdgeTop, 0.1, 0.40625, 0.25, 1.5, 0.25, 1.75},
  };
  for (int r = 1; r <= 6; ++r) {
    const Row& row = rows[r - 1];
    EXPECT_EQ(s->ChosenEdge[r], row.edge) << "record " << r;
    EXPECT_NEAR(s->StepError2[r][row.edge], row.error2, 1e-14) << "record " << r;
    // The start cuts nothing off, so only records with a move have a cut area to compare.
    if (r > 1) {
      EXPECT_EQ(s->StepCutArea[r][row.edge], row.cut) << "record " << r;
    }
  }
  EXPECT_EQ(s->BoxXMin, 0.25);
  EXPECT_EQ(s->BoxXMax, 1.5);
  EXPECT_EQ(s->BoxYMin, 0.25);
  EXPECT_EQ(s->BoxYMax, 1.75);

  const Results results = ShowResults(*s, run);
  // Type1 is the sum of the cut areas over the contour area: (0.09375 + 0.09375 + 0.40625 + 0.375
  // + 0.40625) / 2 = 1.375 / 2. Moves is one less than the record count, because record 1 is the
  // start.
  EXPECT_EQ(results.Type1, 0.6875);
  EXPECT_DOUBLE_EQ(results.Type2, 0.1);
  EXPECT_EQ(results.Moves, 5);
}

TEST(IterateMoves, ThresholdTestIsStrict) {
  struct Case {
    const char* name;
    double minError2;
    int moves;
  };
  // A run continues only while the error is greater than the threshold. The starting error is
  // exactly 0.5, so 0.5 allows no move and 0.4999 allows one, which brings the error to 0.348.
  const Case cases[] = {
      {"threshold equal to the start", 0.5, 0},
      {"threshold above the start", 0.7, 0},
      {"just below the start", 0.4999, 1},
      {"equal to record 6", 0.1, 5},
  };
  for (const auto& c : cases) {
    auto s = FreshState();
    LoadFileContour(*s, Diamond(), 0.25, c.minError2);
    RunContext run = CalculateRun(*s);
    StartRun(*s, run);
    IterateMoves(*s, run);
    const Results results = ShowResults(*s, run);
    EXPECT_EQ(results.Moves, c.moves) << c.name;
    // With no move nothing has been cut off, so Type1 must be 0 and not a value from leftover
    // cells.
    if (c.moves == 0) {
      EXPECT_EQ(results.Type1, 0) << c.name;
    }
  }
}

TEST(IterateMoves, LaterShorterRunLeavesTheLongerRunsRows) {
  auto s = FreshState();
  LoadFileContour(*s, Diamond(), 0.25, 0.12);
  RunContext run = CalculateRun(*s);
  StartRun(*s, run);
  IterateMoves(*s, run);
  ASSERT_EQ(s->StepCount, 6);
  // These are copies, taken before the second run writes to the same arrays.
  const auto error2 = s->StepError2;
  const auto cut = s->StepCutArea;
  const auto chosen = s->ChosenEdge;

  // The same state is used again on purpose. With threshold 0.3 the run ends at record 3, whose
  // error is 0.2755, so rows 4 to 6 are never written the second time.
  LoadFileContour(*s, Diamond(), 0.25, 0.3);
  RunContext again = CalculateRun(*s);
  StartRun(*s, again);
  IterateMoves(*s, again);
  ASSERT_EQ(s->StepCount, 3);
  for (int r = 4; r <= 6; ++r) {
    EXPECT_EQ(s->ChosenEdge[r], chosen[r]) << r;
    EXPECT_EQ(s->StepError2[r], error2[r]) << r;
    EXPECT_EQ(s->StepCutArea[r], cut[r]) << r;
  }
}

TEST(ChooseEdge, LargestScoreLowestNumberOnTies) {
  struct Case {
    const char* name;
    std::array<double, 5> scores;
    Edge edge;
  };
  // Slot 0 is not an edge, and slots 1 to 4 are right, left, top and bottom. The last two rows lie
  // around -1e20: with no score above it the right edge is chosen, while -9e19, just above it,
  // wins for the bottom edge.
  const Case cases[] = {
      {"largest wins", {0, 1, 3, 2, 0}, EdgeLeft},
      {"tie goes low", {0, 5, 1, 5, 5}, EdgeRight},
      {"tie of last two", {0, 1, 1, 4, 4}, EdgeTop},
      {"none above -1e20", {0, -1e20, -1e21, -1e30, -1e20}, EdgeRight},
      {"one above -1e20", {0, -1e21, -1e21, -1e21, -9e19}, EdgeBottom},
  };
  for (const auto& c : cases) {
    // No contour is loaded: the rectangle, the step, the record number and the scores are all that
    // this choice needs.
    auto s = FreshState();
    s->BoxXMax = 2;
    s->BoxXMin = 0;
    s->BoxYMax = 2;
    s->BoxYMin = 0;
    s->Step = 0.5;
    s->StepCount = 2;
    s->EdgeScore = c.scores;
    int moved = 0;
    RunContext run = CalculateRun(*s);
    QuirkVariant watch;
    // The hook runs between the move and the writing of the record, so the record's edge still
    // reads 0 when it is called. A hook that wants the edge has to take it from its argument.
    watch.AfterMove = [&](Edge edge) {
      moved = edge;
      EXPECT_EQ(s->ChosenEdge[2], 0) << "the move comes before the record";
    };
    run.Variant = &watch;
    ChooseEdge(*s, run);
    EXPECT_EQ(s->ChosenEdge[2], c.edge) << c.name;
    EXPECT_EQ(moved, c.edge) << c.name;
    const double moved_edges[] = {0, s->BoxXMax, s->BoxXMin, s->BoxYMax, s->BoxYMin};
    // The chosen edge moves inward by the step of 0.5, a maximum from 2 to 1.5 or a minimum from 0
    // to 0.5; the other three must stay where they were.
    const double expected[] = {0, c.edge == EdgeRight ? 1.5 : 2, c.edge == EdgeLeft ? 0.5 : 0,
                               c.edge == EdgeTop ? 1.5 : 2, c.edge == EdgeBottom ? 0.5 : 0};
    for (int j = 1; j <= 4; ++j)
      EXPECT_EQ(moved_edges[j], expected[j]) << c.name << " edge " << j;
  }
}

TEST(IterateMoves, CollapseEndsTheRunAndKeepsTheLastMove) {
  // Threshold -1: only the collapse ends the run.
  auto s = FreshState();
  LoadFileContour(*s, Diamond(), 0.25, -1);
  RunContext run = CalculateRun(*s);
  StartRun(*s, run);
  IterateMoves(*s, run);
  // The rectangle is left inverted, with a minimum beyond its maximum: the move that caused the
  // collapse is not taken back.
  EXPECT_TRUE(s->BoxXMin > s->BoxXMax || s->BoxYMin > s->BoxYMax);
  // Each side is 2 / 0.25 = 8 steps long, so at most 16 moves leave a rectangle without width or
  // height and the 17th inverts it. With the start that makes 18 records.
  EXPECT_LT(s->StepCount, 20);
}

TEST(IterateMoves, MovesBeyondTheCapacityFault) {
  // Few points keep each evaluation cheap. The width of 10 alone would take 100000 steps of 0.0001
  // to use up, so the records run out long before a collapse, and the threshold of -1 does not end
  // the run sooner.
  FieldForm form;
  form.Edit[PointsEdit] = "10";
  form.Edit[StepEdit] = "0.0001";
  form.Edit[ThresholdEdit] = "-1";
  auto s = FreshState();
  EXPECT_EQ(FaultText([&] { Calculate(*s, form); }), TooManyMovesText);
  EXPECT_EQ(s->StepCount, MaxRecords);
  // The fault comes before the results are shown, so the field still reads 0.
  EXPECT_EQ(form.Edit[MovesEdit], "0");
}

// ---- The ellipse ----

struct EllipseCountCase {
  const char* name;
  const char* a;
  const char* b;
  const char* n;
  int count;
};

TEST(GenerateEllipse, SampleCounts) {
  // x runs from -a to a in steps of 2a / n and then back, which gives up to n + 1 points each way:
  // 22 for n = 10. The step is added repeatedly, so rounding can push the last x past the end and
  // drop that point, as in the default with 20000 instead of 20002. For n = 2.5 the step is 4 and
  // x takes -5, -1 and 3, making 6 points; with a negative a the start already lies past the end.
  const EllipseCountCase cases[] = {
      {"default", "5", "3", "10000", 20000},
      {"a = 3 reaches both ends", "3", "2", "10000", 20002},
      {"step exactly 1", "5", "3", "10", 22},
      {"n = 1000", "5", "1", "1000", 2002},
      {"n = 30000", "5", "7", "30000", 60000},
      {"extended precision, a = 0.5, n = 126", "0.5", "1", "126", 252},
      {"fractional n", "5", "3", "2.5", 6},
      {"n below 1", "5", "3", "0.5", 2},
      {"negative a", "-5", "3", "10", 0},
      {"capacity exactly", "5", "3", "49999", 100000},
  };
  for (const auto& c : cases) {
    FieldForm form;
    form.Edit[SemiAxisAEdit] = c.a;
    form.Edit[SemiAxisBEdit] = c.b;
    form.Edit[PointsEdit] = c.n;
    auto s = FreshState();
    int k = 0;
    GenerateEllipse(*s, form, k);
    EXPECT_EQ(s->PointCount, c.count) << c.name;
  }
}

TEST(GenerateEllipse, DefaultPoints) {
  FieldForm form;
  auto s = FreshState();
  int k = 0;
  GenerateEllipse(*s, form, k);
  ASSERT_EQ(s->PointCount, 20000);
  struct P {
    int i;
    double x, y;
  };
  // The values include the rounding gathered by adding 0.001 again and again: point 5001 is not
  // quite at 0, and point 10000 differs slightly from the mirror image of point 2. The first half
  // ends there, short of 5, and point 10001 begins the way back at exactly 5. Computing x as a
  // product instead would change these digits.
  const P points[] = {
      {1, -5, 0},
      {2, -4.999, 0.05999699992500627},
      {5001, 4.086987651215031e-15, 3},
      {10000, 4.999000000000008, 0.059996999924766495},
      {10001, 5, -0.0},
      {10002, 4.999, -0.05999699992500627},
      {20000, -4.999000000000008, -0.059996999924766495},
  };
  for (const auto& p : points) {
    EXPECT_EQ(s->PointX[p.i], p.x) << p.i;
    EXPECT_EQ(s->PointY[p.i], p.y) << p.i;
  }
  // The table's comparison treats -0.0 and 0.0 as equal, so the signs are checked apart: the way
  // back negates y, which makes its zero negative.
  EXPECT_FALSE(std::signbit(s->PointY[1]));
  EXPECT_TRUE(std::signbit(s->PointY[10001]));
  EXPECT_EQ(s->DataXMax, 5);
  EXPECT_EQ(s->DataXMin, -5);
  EXPECT_EQ(s->DataYMax, 3);
  EXPECT_EQ(s->DataYMin, -3);
  EXPECT_EQ(s->BoxXMin, -5);
  EXPECT_EQ(s->BoxYMax, 3);
}

TEST(GenerateEllipse, SmallEllipseValues) {
  FieldForm form;
  form.Edit[PointsEdit] = "10";
  auto s = FreshState();
  int k = 0;
  GenerateEllipse(*s, form, k);
  // The heights are 3 × sqrt(1 - x² / 25): at x = -4 that is 3 × 0.6 = 1.8, at x = -3 it is 3 ×
  // 0.8 = 2.4. Only half of them are listed, and i above 5 reads the mirrored entry 10 - i. Points
  // 1 to 11 run left to right, 12 to 22 back.
  const double y[] = {0, 1.8, 2.4, 2.749545416973504, 2.939387691339814, 3};
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(s->PointX[i + 1], -5 + i) << i;
    EXPECT_EQ(s->PointY[i + 1], y[i <= 5 ? i : 10 - i]) << i;
    EXPECT_EQ(s->PointX[i + 12], 5 - i) << i;
    EXPECT_EQ(s->PointY[i + 12], -y[i <= 5 ? i : 10 - i]) << i;
  }
  EXPECT_TRUE(std::signbit(s->PointY[12]));
  EXPECT_TRUE(std::signbit(s->PointY[22]));
}

TEST(GenerateEllipse, FaultsLeaveWhatWasWritten) {
  struct Case {
    const char* name;
    const char* a;
    const char* n;
    const char* text;
    double firstX;  // 123 when no point was stored
  };
  // The first x tells how far the generator came. With a = 0 or a text beyond the range it stored
  // nothing. With n = 0 the first point is stored before 2a / n fails. With n = -10 the step is
  // -1, and x = -6 would need the root of 1 - 36/25, a negative number.
  const Case cases[] = {
      {"a = 0", "0", "10", "Invalid floating point operation", 123},
      {"n = 0", "5", "0", "Floating point division by zero", -5},
      {"n negative", "5", "-10", "Invalid floating point operation", -5},
      {"a beyond the range", "1e400", "10", "Floating point overflow", 123},
      {"too many points", "3", "50000", TooManyPointsText.data(), -3},
  };
  for (const auto& c : cases) {
    FieldForm form;
    form.Edit[SemiAxisAEdit] = c.a;
    form.Edit[PointsEdit] = c.n;
    auto s = FreshState();
    // The 77 and the 123 are marks: the count must keep its old value through a fault, even where
    // points have already been overwritten.
    s->PointCount = 77;
    s->PointX[1] = 123;
    int k = 0;
    EXPECT_EQ(FaultText([&] { GenerateEllipse(*s, form, k); }), c.text) << c.name;
    EXPECT_EQ(s->PointCount, 77) << c.name;
    EXPECT_EQ(s->PointX[1], c.firstX) << c.name;
  }
}

TEST(Calculate, DefaultEllipseEightMoves) {
  FieldForm form;
  auto s = FreshState();
  const Results results = Calculate(*s, form);
  EXPECT_EQ(s->PointCount, 20000);
  // The ellipse's true area is π × 5 × 3, about 47.1239, and the polygon of points lies slightly
  // below it. Against the rectangle of 60 that is an error of about 1 - π/4 = 0.2146.
  EXPECT_NEAR(s->ContourArea, 47.1238, 1e-4);
  EXPECT_NEAR(s->StepError2[1][1], 0.2146, 1e-4);
  EXPECT_EQ(results.Moves, 8);
  EXPECT_EQ(s->StepCount, 9);
  // The moves are counted per edge, not checked in sequence. Three steps of 0.25 on the right and
  // left bring x to ±4.25, and one at the top and bottom brings y to ±2.75.
  int count[5] = {};
  for (int r = 2; r <= 9; ++r)
    ++count[s->ChosenEdge[r]];
  EXPECT_EQ(count[1], 3);
  EXPECT_EQ(count[2], 3);
  EXPECT_EQ(count[3], 1);
  EXPECT_EQ(count[4], 1);
  EXPECT_EQ(s->BoxXMin, -4.25);
  EXPECT_EQ(s->BoxXMax, 4.25);
  EXPECT_EQ(s->BoxYMin, -2.75);
  EXPECT_EQ(s->BoxYMax, 2.75);
  EXPECT_EQ(form.Edit[Type1Edit], "0.0966033375332495");
  EXPECT_NEAR(results.Type2, 0.0949, 1e-4);
  EXPECT_EQ(form.Edit[MovesEdit], "8");
}

// ---- The engine's entry: values in, records out ----

/// The records 1 to 12 and scores of a memory, and a run's rectangle, as text.
std::string MemoryText(const EngineMemory& m, const Box& box) {
  // The rectangle comes as a separate argument because the memory does not hold it; a whole state
  // passes its own edges, RunEngine's caller the returned ones.
  std::string text;
  const auto add = [&text](double value) { text += ' ' + std::to_string(value); };
  for (int r = 1; r <= 12; ++r) {
    text += " edge " + std::to_string(m.ChosenEdge[r]);
    for (int j = 1; j <= 4; ++j) {
      add(m.StepError2[r][j]);
      add(m.StepCutArea[r][j]);
    }
  }
  for (int j = 1; j <= 4; ++j)
    add(m.EdgeScore[j]);
  for (const double value : {m.ContourAreaCopy, box.XMin, box.XMax, box.YMin, box.YMax})
    add(value);
  return text;
}

/// The records a run returned, as the memory's rows would read.
std::string RecordsText(const std::vector<RunRecord>& records) {
  std::string text = std::to_string(records.size()) + " records";
  // The records are counted from 0, but the cells inside one are still numbered by edge, from 1 to
  // 4.
  for (const RunRecord& record : records) {
    text += " edge " + std::to_string(record.Edge);
    for (int j = 1; j <= 4; ++j)
      text += ' ' + std::to_string(record.Error2[j]) + ' ' + std::to_string(record.CutArea[j]);
  }
  return text;
}

TEST(RunEngine, ReturnsAndLeavesWhatTheStepsDoOnTheSameMemory) {
  struct Case {
    const char* name;
    testing::Points points;
    double step;
    bool picture;
  };
  // With a step of 0 the rectangle never shrinks, so neither threshold nor collapse can end the
  // run and only the full records do. In the last case both sides measure 2e300, and their product
  // is beyond the largest double.
  const Case cases[] = {
      {"the diamond's run", Diamond(), 0.25, false},
      {"candidates without area keep an earlier run's errors",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
       1.0,
       false},
      {"the picture's run on a line keeps the starting error",
       {{0, 1}, {2, 1}, {3, 1}},
       0.25,
       true},
      {"a step of 0 runs until the records are full", Diamond(), 0.0, false},
      {"an area that overflows ends the run at its start",
       {{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}},
       0.25,
       false},
  };
  for (const auto& c : cases) {
    // The judge: the engine's steps on a whole state, as the windows ran them.
    auto s = FreshState();
    LoadFileContour(*s, c.points, c.step, 0.12);
    LeaveMemory(*s);
    QuirkVariant judgeVariant, variant;
    judgeVariant.SkipZeroStartArea = variant.SkipZeroStartArea = c.picture;
    judgeVariant.SkipsResults = variant.SkipsResults = c.picture;
    RunContext run = CalculateRun(*s);
    run.Variant = &judgeVariant;
    Results judged;
    const std::string judgedFault = FaultText([&] {
      StartRun(*s, run);
      IterateMoves(*s, run);
      if (!c.picture) judged = ShowResults(*s, run);
    });
    // The judge's rows are turned into the form RunEngine returns, record r going to index r - 1.
    // After a fault StepCount still says how many there are.
    std::vector<RunRecord> judgedRecords(static_cast<std::size_t>(s->StepCount));
    for (int r = 1; r <= s->StepCount; ++r)
      judgedRecords[static_cast<std::size_t>(r - 1)] = {s->StepError2[r], s->StepCutArea[r],
                                                        s->ChosenEdge[r]};

    EngineMemory memory;
    // The memory gets the same leftovers as the judge's state, since a run may read them and the
    // two would otherwise differ.
    LeaveMemory(memory);
    EngineInputs in;
    std::vector<double> xs, ys;
    for (const auto& [x, y] : c.points) {
      xs.push_back(x);
      ys.push_back(y);
    }
    // The inputs only view these vectors, so both must outlive the call to RunEngine.
    in.X = xs;
    in.Y = ys;
    // The judge's rectangle has already been moved by its run, so the starting one is taken from a
    // state that has only been loaded.
    auto fresh = FreshState();
    LoadFileContour(*fresh, c.points, c.step, 0.12);
    in.Start = Box{fresh->BoxXMin, fresh->BoxXMax, fresh->BoxYMin, fresh->BoxYMax};
    in.Step = c.step;
    in.Threshold = 0.12;
    in.SourceKind = ContourKind::Points;
    RunRecords out;
    std::string fault = "no fault";
    try {
      out = RunEngine(in, memory, &variant);
    } catch (const EngineFault& engineFault) {
      fault = engineFault.what();
      // The fault carries what was recorded before it, so an aborted run is compared as fully as a
      // finished one.
      out = engineFault.Partial();
    }
    EXPECT_EQ(fault, judgedFault) << c.name;
    EXPECT_EQ(MemoryText(memory, out.Final),
              MemoryText(*s, Box{s->BoxXMin, s->BoxXMax, s->BoxYMin, s->BoxYMax}))
        << c.name;
    EXPECT_EQ(RecordsText(out.Records), RecordsText(judgedRecords)) << c.name;
    EXPECT_EQ(out.MovedRecords, s->StepCount) << c.name;
    // Results are shown only after a run without a fault that is not the picture's; otherwise they
    // must be absent, not zero.
    EXPECT_EQ(out.Shown.has_value(), !c.picture && judgedFault == "no fault") << c.name;
    if (out.Shown) {
      EXPECT_EQ(out.Shown->Type1, judged.Type1) << c.name;
      EXPECT_EQ(out.Shown->Type2, judged.Type2) << c.name;
      EXPECT_EQ(out.Shown->Moves, judged.Moves) << c.name;
      EXPECT_EQ(out.LoopIndex, s->LoopIndex) << c.name;
    }
  }
}

TEST(RunEngine, AFreshMemoryIsAllZero) {
  // A run whose candidates have no area reads the errors a memory holds: fresh, they are 0, and
  // the run stops after its first move.
  const testing::Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  std::vector<double> xs, ys;
  for (const auto& [x, y] : square) {
    xs.push_back(x);
    ys.push_back(y);
  }
  EngineInputs in;
  in.X = xs;
  in.Y = ys;
  in.Start = Box{0, 1, 0, 1};
  in.Step = 1.0;
  in.Threshold = 0.12;
  in.SourceKind = ContourKind::Points;
  EngineMemory zero;
  const RunRecords withZero = RunEngine(in, zero);
  EngineMemory left;
  LeaveMemory(left);
  const RunRecords withLeft = RunEngine(in, left);
  const RunRecords fresh = RunEngine(in);
  EXPECT_EQ(RecordsText(fresh.Records), RecordsText(withZero.Records));
  // The difference shows that the memory really reaches the records, without which the equality
  // above would prove little.
  EXPECT_NE(RecordsText(fresh.Records), RecordsText(withLeft.Records));
}

TEST(RunEngine, LentPointsRunAsCopiedOnesAndComeBackUnchanged) {
  const struct {
    const char* name;
    testing::Points points;
  } cases[] = {
      {"the diamond's run", Diamond()},
      {"a run that a fault ends at its start", {{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}}},
  };
  for (const auto& c : cases) {
    auto s = FreshState();
    LoadFileContour(*s, c.points, 0.25, 0.12);
    // The whole vectors are kept, with slot 0 and anything beyond the last point, so a write
    // outside the lent range is noticed too.
    const std::vector<double> xsBefore = s->PointX, ysBefore = s->PointY;
    const auto n = static_cast<std::size_t>(s->PointCount);
    EngineInputs in;
    // The state's points start at index 1 and the inputs' at 0, so the view skips the first slot
    // and covers exactly PointCount values.
    in.X = std::span<const double>(s->PointX).subspan(1, n);
    in.Y = std::span<const double>(s->PointY).subspan(1, n);
    in.Start = Box{s->BoxXMin, s->BoxXMax, s->BoxYMin, s->BoxYMax};
    in.Step = 0.25;
    in.Threshold = 0.12;
    in.SourceKind = ContourKind::Points;
    // The inputs are captured by reference, so the second call sees the Holder that is set between
    // the two.
    const auto outcome = [&in] {
      try {
        return RecordsText(RunEngine(in).Records);
      } catch (const EngineFault& fault) {
        return std::string(fault.what()) + RecordsText(fault.Partial().Records);
      }
    };
    const std::string copied = outcome();
    // From here on the inputs name the state that owns the points. The run without it comes first
    // and provides the records to match.
    in.Holder = s.get();
    EXPECT_EQ(outcome(), copied) << c.name;
    // The points are compared after a normal end and after a fault, since both ways out have to
    // give them back as they were.
    EXPECT_EQ(s->PointX, xsBefore) << c.name;
    EXPECT_EQ(s->PointY, ysBefore) << c.name;
  }
}

}  // namespace
}  // namespace rectfit
