/*
 * Drives the calculation behind the input form without a window: each test fills a FieldForm,
 * calls Calculate or RebuildContour on a fresh State, then reads the results from the form and the
 * State. The tests first convert single fields with FieldToReal and then go through whole runs,
 * failed runs and the building of the contour from an ellipse, a file or held points. Values
 * planted before a call show how far a failing one got, since whatever it did not reach keeps its
 * planted value. Faults are compared by their text.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "calculate/calculate.h"
#include "calculate/fieldconversion.h"
#include "contour/contourformats.h"
#include "core/fault.h"
#include "testing.h"
#include "ui/qtlocale.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::FreshState;

// Both locales are named outright, so the expected separators do not depend on the settings of the
// machine that runs the tests.
const NumberLocale Russian = NumberLocaleOf(QLocale(QLocale::Russian, QLocale::Russia));
const NumberLocale English = NumberLocaleOf(QLocale(QLocale::English, QLocale::UnitedStates));

// Turns either outcome into one string, so a table row needs a single expected text.
// std::to_string gives six decimals: "0,25" becomes "0.250000", and a value too small for them
// reads "0.000000". An exception other than Fault passes through and fails the test.
std::string ConversionText(const std::string& text, const NumberLocale& locale) {
  try {
    return std::to_string(FieldToReal(text, locale));
  } catch (const Fault& fault) {
    return fault.what();
  }
}

TEST(FieldToReal, LocaleSeparatorAndSyntax) {
  struct Case {
    const char* name;
    const char* text;
    bool comma;  // Russian locale, else English
    const char* result;
  };
  // A double ends near 1.8e308 and an 80-bit extended near 1.2e4932, so 1e400 lies between the two
  // and 1e99999 beyond both; they must give the same overflow text. 1e-400 lies below the smallest
  // double and becomes zero without a fault. Blanks are accepted around a number but not as a
  // group separator inside it.
  const Case cases[] = {
      {"comma default", "0,25", true, "0.250000"},
      {"point in a comma locale", "0.25", true, "'0.25' is not a valid floating point value"},
      {"comma in a point locale", "0,1", false, "'0,1' is not a valid floating point value"},
      {"point locale", "0.1", false, "0.100000"},
      {"blanks around", "  3 ", true, "3.000000"},
      {"exponent", "-1,5e2", true, "-150.000000"},
      {"empty", "", true, "'' is not a valid floating point value"},
      {"lone sign", "-", true, "'-' is not a valid floating point value"},
      {"lone plus", "+", true, "'+' is not a valid floating point value"},
      {"letters", "abc", true, "'abc' is not a valid floating point value"},
      {"blank inside", "1 000", true, "'1 000' is not a valid floating point value"},
      {"beyond double", "1e400", true, "Floating point overflow"},
      {"beyond extended", "1e99999", true, "Floating point overflow"},
      {"underflow", "1e-400", true, "0.000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConversionText(c.text, c.comma ? Russian : English), c.result) << c.name;
  }
}

TEST(FieldForm, DefaultsConvertInEveryLocale) {
  EXPECT_EQ(FieldForm(Russian).Edit[StepEdit], "0,25");
  EXPECT_EQ(FieldForm(Russian).Edit[ThresholdEdit], "0,1");
  EXPECT_EQ(FieldForm(English).Edit[StepEdit], "0.25");
  // A form made without a locale writes its defaults with a point.
  EXPECT_EQ(FieldForm().Edit[ThresholdEdit], "0.1");
}

TEST(Calculate, ResultsInTheLocalesSeparator) {
  // Calculate is given no locale: it has to read the defaults and write the results in the
  // separator the form was made with.
  for (const NumberLocale& locale : {Russian, English}) {
    FieldForm form(locale);
    auto s = FreshState();
    Calculate(*s, form);
    const std::string sep = DecimalSeparator(locale);
    EXPECT_EQ(form.Edit[Type1Edit], "0" + sep + "0966033375332495");
    EXPECT_EQ(form.Edit[Type2Edit].substr(0, 6), "0" + sep + "0949");
    EXPECT_EQ(form.Edit[MovesEdit], "8");
    EXPECT_TRUE(form.Button4Visible);
  }
}

TEST(Calculate, FaultsEndTheRunWhereTheyArise) {
  struct Case {
    const char* name;
    struct {
      const char *a, *b, *n, *step, *threshold;
    } fields;
    const char* text;
    double minError2;  // what MinError2 holds afterwards
  };
  // The first row has both a bad step and a bad threshold, and the fault names 'y', so the
  // threshold is converted before the step. MinError2 takes the threshold once it is converted: it
  // keeps the planted -9 in that row and holds 0.1 in the others, whose faults come later.
  const Case cases[] = {
      {"bad threshold first",
       {"5", "3", "10000", "x", "y"},
       "'y' is not a valid floating point value",
       -9},
      {"bad step second",
       {"5", "3", "10000", "x", "0,1"},
       "'x' is not a valid floating point value",
       0.1},
      {"bad a after step",
       {"a", "3", "10000", "0,25", "0,1"},
       "'a' is not a valid floating point value",
       0.1},
      {"bad n", {"5", "3", "", "0,25", "0,1"}, "'' is not a valid floating point value", 0.1},
      {"b = 0 gives no area",
       {"5", "0", "10000", "0,25", "0,1"},
       "Invalid floating point operation",
       0.1},
      {"a = 0", {"0", "3", "10000", "0,25", "0,1"}, "Invalid floating point operation", 0.1},
      {"n = 0", {"5", "3", "0", "0,25", "0,1"}, "Floating point division by zero", 0.1},
      {"too many points",
       {"3", "3", "50000", "0,25", "0,1"},
       "Too many contour points (more than 100000).",
       0.1},
  };
  for (const auto& c : cases) {
    FieldForm form(Russian);
    form.Edit[SemiAxisAEdit] = c.fields.a;
    form.Edit[SemiAxisBEdit] = c.fields.b;
    form.Edit[PointsEdit] = c.fields.n;
    form.Edit[StepEdit] = c.fields.step;
    form.Edit[ThresholdEdit] = c.fields.threshold;
    // Planted results: a run that ends in a fault must leave all three fields as they were, not
    // blank or half written.
    form.Edit[Type1Edit] = "old6";
    form.Edit[Type2Edit] = "old7";
    form.Edit[MovesEdit] = "old8";
    auto s = FreshState();
    // No row enters -9 as its threshold, so finding it afterwards means that MinError2 was not
    // written.
    s->MinError2 = -9;
    try {
      Calculate(*s, form);
      ADD_FAILURE() << c.name << ": no fault";
    } catch (const Fault& fault) {
      // Both sides pass through DisplayText, so the table may hold the text as the fault carries
      // it.
      EXPECT_EQ(DisplayText(fault.what()), DisplayText(c.text)) << c.name;
    }
    EXPECT_TRUE(form.Button4Visible) << c.name;
    EXPECT_EQ(s->MinError2, c.minError2) << c.name;
    EXPECT_EQ(form.Edit[Type1Edit], "old6") << c.name;
    EXPECT_EQ(form.Edit[Type2Edit], "old7") << c.name;
    EXPECT_EQ(form.Edit[MovesEdit], "old8") << c.name;
  }
}

TEST(Calculate, FileModeWithoutAFileComputesNothing) {
  FieldForm form(Russian);
  form.RadioButton1 = false;
  auto s = FreshState();
  try {
    Calculate(*s, form);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(DisplayText(fault.what()), "Invalid filename.");
  }
  // Unlike the faults of the ellipse runs above, this one leaves Button4 hidden.
  EXPECT_FALSE(form.Button4Visible);
  EXPECT_EQ(s->SourceKind, ContourKind::Points);
  EXPECT_EQ(s->PointCount, 0);
  EXPECT_EQ(s->StepCount, 0);
}

TEST(RebuildContour, TheSourceOfTheInputsAndWhatAFailedReadLeaves) {
  struct Case {
    const char* name;
    bool ellipse;
    const char* file;
    const char* error;  // empty: the contour is built
    int points;         // PointCount afterwards (it is 3 before)
    int opened;         // how often the reader reported the file open
  };
  const Case cases[] = {
      {"ellipse", true, "", "", 20000, 0},
      {"file", false, RECTFIT_TEST_DATA "/diamond.txt", "", 17, 1},
      {"Open never confirmed", false, "", "Invalid filename", 3, 0},
      {"a file that is not there", false, RECTFIT_TEST_DATA "/no-such-contour.txt",
       "File not found", 3, 0},
  };
  for (const auto& c : cases) {
    FieldForm form(Russian);
    form.RadioButton1 = c.ellipse;
    form.OpenDialogFileName = c.file;
    // The source follows the radio button alone: an empty or missing file name still gives Points.
    EXPECT_EQ(ContourSource(form), c.ellipse ? ContourKind::Ellipse : ContourKind::Points)
        << c.name;
    auto s = FreshState();
    // A planted count: a read that fails before any point is stored must leave the 3, not reset it
    // to 0.
    s->PointCount = 3;
    int counter = 0;
    int opened = 0;
    ContourReadOptions options;
    options.OnOpened = [&opened] { ++opened; };
    std::string error;
    try {
      RebuildContour(*s, form, counter, options);
    } catch (const Fault& fault) {
      error = fault.what();
    }
    // The raw fault text is compared here, without DisplayText, hence no full stop after "Invalid
    // filename".
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(s->PointCount, c.points) << c.name;
    EXPECT_EQ(opened, c.opened) << c.name;
  }
}

TEST(RebuildContour, HeldPointsArePlacedAsTheReaderPlacesTheirFile) {
  // The file's reader is the judge: the held points come from the same file, and the form names
  // no file, so that nothing is read.
  const char* files[] = {"diamond.txt", "shifted_square.txt", "negative_zero.txt",
                         "y_next_line.txt", "empty.txt"};
  for (const char* name : files) {
    const std::string file = std::string(RECTFIT_TEST_DATA "/") + name;
    for (const bool fromAxes : {false, true}) {
      SCOPED_TRACE(name + std::string(fromAxes ? " from the axes" : ""));
      // One side of the comparison, with its own State and counters. Options() hands out pointers
      // into this object, so it must stay in place and outlive the RebuildContour call that uses
      // them.
      struct Placed {
        std::unique_ptr<State> state = FreshState();
        int counter = 0, opened = 0;
        double shiftX = 0, shiftY = 0;
        ContourReadOptions Options() {
          ContourReadOptions options;
          options.OnOpened = [this] { ++opened; };
          options.ShiftX = &shiftX;
          options.ShiftY = &shiftY;
          return options;
        }
      } read, held;
      FieldForm form(English);
      form.RadioButton1 = false;
      form.OpenDialogFileName = file;
      ContourReadOptions options = read.Options();
      options.ShiftToAxes = fromAxes;
      RebuildContour(*read.state, form, read.counter, options);

      // Read with default options rather than read.Options(), so this extra read cannot change the
      // counts and shifts recorded for the first side.
      const std::vector<Point> points = ReadContourPoints(file, {});
      // Should RebuildContour turn to the file in spite of the held points, the empty name would
      // end the test with an "Invalid filename" fault.
      form.OpenDialogFileName.clear();
      options = held.Options();
      options.ShiftToAxes = fromAxes;
      RebuildContour(*held.state, form, held.counter, options, &points);

      const State& a = *read.state;
      const State& b = *held.state;
      // Fatal on a mismatch, because the loop below indexes both States up to a single count.
      // Points are numbered from 1.
      ASSERT_EQ(b.PointCount, a.PointCount);
      for (int i = 1; i <= a.PointCount; ++i) {
        // Compares bit patterns because -0.0 == 0.0 holds for doubles; a lost sign, as
        // negative_zero.txt could show, would otherwise pass.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(b.PointX[i]),
                  std::bit_cast<std::uint64_t>(a.PointX[i]));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(b.PointY[i]),
                  std::bit_cast<std::uint64_t>(a.PointY[i]));
      }
      EXPECT_EQ(held.counter, read.counter);
      // OnOpened has to fire as often for held points as for the file, although no file is opened
      // for them.
      EXPECT_EQ(held.opened, read.opened);
      EXPECT_EQ(held.shiftX, read.shiftX);
      EXPECT_EQ(held.shiftY, read.shiftY);
      // The data and box limits are compared by value, so here, unlike for the points, -0.0 and
      // 0.0 count as equal.
      const std::array<double, 8> readFrame = {a.DataXMin, a.DataXMax, a.DataYMin, a.DataYMax,
                                               a.BoxXMin,  a.BoxXMax,  a.BoxYMin,  a.BoxYMax};
      const std::array<double, 8> heldFrame = {b.DataXMin, b.DataXMax, b.DataYMin, b.DataYMax,
                                               b.BoxXMin,  b.BoxXMax,  b.BoxYMin,  b.BoxYMax};
      EXPECT_EQ(heldFrame, readFrame);
    }
  }
}

TEST(Calculate, RepeatedRunsGiveTheSameResults) {
  FieldForm form(Russian);
  auto s = FreshState();
  const Results first = Calculate(*s, form);
  const auto edges = s->ChosenEdge;
  // Runs on the same State and form without a reset, so anything left over from the first run that
  // leaks into the second shows up as a difference. The errors must agree exactly, with no
  // tolerance.
  const Results second = Calculate(*s, form);
  EXPECT_EQ(first.Type1, second.Type1);
  EXPECT_EQ(first.Type2, second.Type2);
  EXPECT_EQ(first.Moves, second.Moves);
  EXPECT_EQ(edges, s->ChosenEdge);
}

}  // namespace
}  // namespace rectfit
