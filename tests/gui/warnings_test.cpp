// The warnings after a run, the same in rectfit-cli's outputs and in the main window, and the
// run from the axes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/bestpicture.h"
#include "app/mainwindow.h"
#include "clirun.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "tempfolder.h"
#include "ui/translations.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

const std::string Docs = RECTFIT_TEST_DATA "/../../docs/contours/";

std::vector<std::pair<double, double>> ReadPoints(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::pair<double, double>> points;
  for (double x, y; in >> x >> y;)
    points.emplace_back(x, y);
  return points;
}

/// A contour file of `points` moved by (dx, dy), with their four decimals, as a person's
/// software would write them; `dropLast` leaves out the closing point.
std::string ContourText(const std::vector<std::pair<double, double>>& points, double dx, double dy,
                        bool dropLast = false) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(4);
  for (std::size_t i = 0; i + (dropLast ? 1 : 0) < points.size(); ++i)
    text << points[i].first + dx << ' ' << points[i].second + dy << '\n';
  return text.str();
}

std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    found.push_back((*it)[1]);
  return found;
}

double Number(const std::string& json, const std::string& member) {
  const std::vector<std::string> found = Matches(json, "\"" + member + "\": ([-0-9.e+]+)");
  return found.empty() ? NAN : std::stod(found.front());
}

std::vector<std::string> Codes(const std::vector<RunWarning>& warnings) {
  std::vector<std::string> codes;
  for (const RunWarning& warning : warnings)
    codes.emplace_back(warning.Code());
  return codes;
}

/// One contour of the table: a file (written into the test's folder) or the ellipse's fields.
struct Row {
  const char* name;
  std::string contour;               // the file's text; empty for the ellipse
  std::vector<std::string> ellipse;  // a, b, n, when not the defaults
  const char* step;
  const char* threshold;
  bool shiftToAxes;
  std::vector<std::string> codes;
};

std::vector<Row> Table() {
  const auto star = ReadPoints(Docs + "star.txt");
  std::ifstream bowtie(Docs + "bowtie.txt");
  const std::string bowtieText((std::istreambuf_iterator<char>(bowtie)), {});
  return {
      {"the default ellipse", "", {}, "0.25", "0.1", false, {}},
      {"the star moved by +1000",
       ContourText(star, 1000, 1000),
       {},
       "0.1",
       "0.1",
       false,
       {"threshold-not-met", "estimate-differs", "estimate-differs", "estimate-out-of-range",
        "away-from-axes"}},
      {"a collapse",
       "",
       {"5", "3", "100"},
       "3",
       "0.1",
       false,
       {"estimate-out-of-range", "collapsed"}},
      {"the star without its closing point, from the axes",
       ContourText(star, 0, 0, true),
       {},
       "0.1",
       "0.1",
       true,
       {"estimate-differs", "estimate-out-of-range", "collapsed", "not-closed"}},
      {"a self-crossing bow tie",
       bowtieText,
       {},
       "0.25",
       "0.12",
       false,
       {"estimate-out-of-range", "collapsed", "not-simple"}},
  };
}

std::vector<std::string> Arguments(const Row& row, const std::string& file) {
  std::vector<std::string> args = {"--locale", "C",           "--step",
                                   row.step,   "--threshold", row.threshold};
  if (!file.empty()) args.insert(args.end(), {"--file", file});
  if (!row.ellipse.empty())
    args.insert(args.end(), {"--ellipse", row.ellipse[0], row.ellipse[1], row.ellipse[2]});
  if (row.shiftToAxes) args.push_back("--shift-to-axes");
  return args;
}

TEST(Warnings, EveryFrontEndTellsTheSameCodesWithTheSameSentences) {
  const Translations translations(English);
  const TempFolder folder;
  for (const Row& row : Table()) {
    SCOPED_TRACE(row.name);
    const std::string file = row.contour.empty() ? "" : folder.Write("contour.txt", row.contour);
    std::vector<std::string> args = Arguments(row, file);

    // JSON: the codes in order, each with its sentence.
    std::vector<std::string> json = args;
    json.push_back("--json");
    const CliRun asJson = RunWith(json);
    ASSERT_EQ(asJson.code, 0) << asJson.err;
    EXPECT_EQ(Matches(asJson.out, "\"code\": \"([a-z-]+)\""), row.codes);
    const std::vector<std::string> messages = Matches(asJson.out, "\"message\": \"([^\"]+)\"");
    if (row.codes.empty()) {
      EXPECT_NE(asJson.out.find("\"warnings\": []"), std::string::npos);
    }

    // Plain: the results on stdout, the same sentences on stderr after them, nothing else.
    const CliRun plain = RunWith(args);
    EXPECT_EQ(plain.code, 0);
    std::string lines;
    for (const std::string& message : messages)
      lines += std::string(WarningPrefix) + message + '\n';
    EXPECT_EQ(plain.err, lines);
    EXPECT_EQ(plain.out.find("warning"), std::string::npos);

    // --strict fails a run that warns, with 3; JSON Lines carry the same list.
    args.push_back("--strict");
    EXPECT_EQ(RunWith(args).code, row.codes.empty() ? 0 : 3);
    if (!file.empty()) {
      std::vector<std::string> jsonl = Arguments(row, file);
      jsonl.insert(jsonl.end(), {"--jsonl", "--file", file, "--strict"});
      const CliRun lines2 = RunWith(jsonl);
      EXPECT_EQ(lines2.code, row.codes.empty() ? 0 : 3);
      std::vector<std::string> twice = row.codes;
      twice.insert(twice.end(), row.codes.begin(), row.codes.end());
      EXPECT_EQ(Matches(lines2.out, "\"code\": \"([a-z-]+)\""), twice);
    }

    // The main window: the same warnings, its line shown only when there are some.
    Window w(English);
    if (!file.empty()) {
      w.Click("RadioButton2");
      ClickOpen(file)(w);
    }
    if (!row.ellipse.empty()) {
      w.Type("Edit1", row.ellipse[0].c_str());
      w.Type("Edit2", row.ellipse[1].c_str());
      w.Type("Edit3", row.ellipse[2].c_str());
    }
    w.Type("Edit4", row.step);
    w.Type("Edit5", row.threshold);
    if (row.shiftToAxes) {
      w.form.RunFromAxes();
    } else {
      w.Click("Button1");
    }
    EXPECT_EQ(Codes(w.form.Warnings()), row.codes);
    EXPECT_EQ(w.Shown("WarningLine"), !row.codes.empty() || row.shiftToAxes);
    EXPECT_EQ(w.Find("WarningLine").toolTip().toStdString(),
              w.form.WarningLines().join('\n').toStdString());
    // In English the window's sentences are the command line's.
    std::string shown;
    for (const QString& line : w.form.WarningLines())
      shown += std::string(WarningPrefix) + line.toStdString() + '\n';
    EXPECT_EQ(shown, lines);
    const bool offAxes =
        std::find(row.codes.begin(), row.codes.end(), "away-from-axes") != row.codes.end();
    // Offered while the contour is off the axes, and checked while the runs are from them.
    EXPECT_EQ(w.Shown("RunFromAxesButton"), offAxes || row.shiftToAxes);
    // Ctrl+C copies the estimates, the exact errors and the warnings.
    const QStringList copied = w.form.ResultsText().split('\n');
    EXPECT_EQ(copied.size(), 1 + static_cast<qsizetype>(row.codes.size()));
    EXPECT_EQ(copied.front().split('\t').size(), 5);
  }
}

TEST(Warnings, PartOfShapeGivesItsCountsAsFigures) {
  // A polygon with one hole read "a shape of 1 parts and 2 rings".
  const TempFolder folder;
  const std::string file =
      folder.Write("hole.wkt", "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (2 2, 5 2, 5 5, 2 5, 2 2))");
  const CliRun cli = RunWith({"--locale", "C", "--file", file});
  EXPECT_NE(cli.err.find(std::string(WarningPrefix) +
                         "The run took the exterior of part 0 alone of a shape (parts: 1, rings: "
                         "2); the exact figures are the whole shape's.\n"),
            std::string::npos)
      << cli.err;
}

TEST(Warnings, TheWindowMeasuresAFilesWholeShapeAsTheCommandLineDoes) {
  // The window once took the greedy's ring alone: exact type II 0 and no warning for a square
  // with a hole, where rectfit-cli gave 0.1125 and "part-of-shape".
  const Translations translations(English);
  const TempFolder folder;
  const struct {
    const char* name;
    const char* file;
    const char* text;
    bool partOfShape;
    bool inDegrees = false;
  } rows[] = {
      {"a polygon with a hole", "hole.wkt",
       "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (2 2, 5 2, 5 5, 2 5, 2 2))", true},
      // Below the axes the reader shifts the ring, and the shape must move with it; the larger
      // part is the second.
      {"two parts below the axes, the second the larger", "parts.wkt",
       "MULTIPOLYGON (((-20 -10, -12 -10, -12 -4, -20 -4, -20 -10)), "
       "((-8 -10, -2 -10, -2 -1, -8 -1, -8 -10)))",
       true},
      {"a GeoJSON polygon with a hole far from the origin", "far.geojson",
       R"({"type": "Polygon", "coordinates": [[[5000, 3000], [5010, 3000], [5010, 3008], )"
       R"([5000, 3008], [5000, 3000]], [[5002, 3002], [5002, 3005], [5005, 3005], )"
       R"([5005, 3002], [5002, 3002]]]})",
       true},
      // A shape of one ring runs as its contour would, without "part-of-shape".
      {"a polygon without holes", "ring.wkt", "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0))", false},
      // GeoJSON without a crs member is longitude and latitude: areas in square degrees.
      {"a GeoJSON lake in degrees", "lake.geojson",
       R"({"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": )"
       R"([[[10, 50], [14, 50], [14, 53], [10, 53], [10, 50]], [[11, 51], [11, 52], [12, 52], )"
       R"([12, 51], [11, 51]]]}})",
       true, true},
      {"a GeoJSON ring in degrees", "ring.geojson",
       R"({"type": "Polygon", "coordinates": [[[-74, 40], [-73, 40], [-73, 41], [-74, 40]]]})",
       false, true},
      {"the same ring in metres of a projection", "metres.geojson",
       R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": )"
       R"("EPSG:32618"}}, "features": [{"type": "Feature", "properties": {}, "geometry": )"
       R"({"type": "Polygon", "coordinates": [[[-74, 40], [-73, 40], [-73, 41], [-74, 40]]]}}]})",
       false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = folder.Write(row.file, row.text);
    const CliRun cli = RunWith({"--locale", "C", "--file", file, "--json"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    const std::vector<std::string> codes = Matches(cli.out, "\"code\": \"([a-z-]+)\"");
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "part-of-shape") != codes.end(),
              row.partOfShape);
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "geographic-crs") != codes.end(),
              row.inDegrees);

    Window w(English);
    w.Click("RadioButton2");
    ClickOpen(file)(w);
    w.Click("Button1");
    // The same greedy run on the same ring, its estimates as the command line's.
    EXPECT_EQ(w.Find("Edit8").property("text").toString().toStdString(),
              std::to_string(static_cast<int>(Number(cli.out, "moves"))));
    EXPECT_EQ(Codes(w.form.Warnings()), codes);
    std::vector<std::string> lines;
    for (const QString& line : w.form.WarningLines())
      lines.push_back(line.toStdString());
    EXPECT_EQ(lines, Matches(cli.out, "\"message\": \"([^\"]+)\""));
    EXPECT_EQ(w.Shown("WarningLine"), !codes.empty());

    // The exact figures wherever the window shows them: the copy, the tooltips, the details.
    const QStringList copied = w.form.ResultsText().split('\n').front().split('\t');
    ASSERT_EQ(copied.size(), 5);
    const ExactErrors& exact = w.form.Details().Exact;
    EXPECT_EQ(exact.Type1, Number(cli.out, "exact_type1"));
    EXPECT_EQ(exact.Type2, Number(cli.out, "exact_type2"));
    // The copy writes them to the digits the window shows.
    EXPECT_NEAR(copied[3].toDouble(), Number(cli.out, "exact_type1"), 1e-14);
    EXPECT_NEAR(copied[4].toDouble(), Number(cli.out, "exact_type2"), 1e-14);
    EXPECT_TRUE(w.Find("Edit6").toolTip().endsWith("Exact: " + copied[3]));
    EXPECT_TRUE(w.Find("Edit7").toolTip().endsWith("Exact: " + copied[4]));
    w.form.ShowDetails();
    ASSERT_EQ(w.dialogs.Messages().size(), 1U);
    const std::string details = w.dialogs.Messages()[0];
    EXPECT_NE(details.find(", exact " + copied[4].toStdString() + '\n'), std::string::npos)
        << details;
    for (const std::string& line : lines)
      EXPECT_NE(details.find(line), std::string::npos) << details;
  }
}

TEST(Warnings, TheShapesSentencesReadInEnglishAsTheCommandLinesDo) {
  // Both were left in Russian in the English window.
  const Translations translations(English);
  const std::vector<RunWarning> warnings = {
      {WarningKind::PartOfShape, Estimate::None, {1, 3, 5}},
      {WarningKind::GeographicCrs, Estimate::None, {}},
  };
  const QStringList shown = WarningTexts(warnings, English);
  ASSERT_EQ(shown.size(), 2);
  for (std::size_t i = 0; i < warnings.size(); ++i)
    EXPECT_EQ(shown[static_cast<qsizetype>(i)].toStdString(), warnings[i].Message());
}

TEST(Warnings, NotClosedNamesThePointsAsTheUserGaveThem) {
  // Below the axes the run shifts the points; the sentence once named the shifted ones,
  // "(0.25, 0.75) is not the first (0, 1)".
  const Translations translations(English);
  const TempFolder folder;
  const std::string file = folder.Write("open.txt", "-10 -9\n-8 -9\n-8 -7\n-10 -7\n-9.75 -9.25\n");
  const std::string sentence =
      "The last point (-9.75, -9.25) is not the first (-10, -9), so the estimates leave out the "
      "closing segment.";
  for (const bool fromAxes : {false, true}) {
    SCOPED_TRACE(fromAxes ? "from the axes" : "as read");
    std::vector<std::string> args{"--locale", "C", "--file", file};
    if (fromAxes) args.push_back("--shift-to-axes");
    const CliRun cli = RunWith(args);
    EXPECT_NE(cli.err.find(std::string(WarningPrefix) + sentence + '\n'), std::string::npos)
        << cli.err;
    args.push_back("--json");
    EXPECT_NE(RunWith(args).out.find("\"message\": \"" + sentence + "\""), std::string::npos);
    Window w(English);
    w.Click("RadioButton2");
    ClickOpen(file)(w);
    if (fromAxes) {
      w.form.RunFromAxes();
    } else {
      w.Click("Button1");
    }
    EXPECT_TRUE(w.form.WarningLines().contains(QString::fromStdString(sentence)))
        << w.form.WarningLines().join('\n').toStdString();
  }
}

TEST(Warnings, TheWindowSpeaksRussianWithTheLocalesSeparator) {
  Window w(Russian);
  w.Type("Edit3", "100");
  w.Type("Edit4", "3");
  w.Click("Button1");
  const QStringList lines = w.form.WarningLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].toStdString(), "Оценка ошибки 1-го рода 1,00000127471568 лежит вне [0; 1].");
  EXPECT_TRUE(lines[1].startsWith("Счёт закончился прямоугольником без площади"));
  EXPECT_EQ(w.Find<QPushButton>("BestRectangleButton").text().toStdString(),
            "лучший прямоугольник");
  // A run whose figures can be trusted takes the line away again.
  w.Type("Edit3", "10000");
  w.Type("Edit4", "0,25");
  w.Click("Button1");
  EXPECT_FALSE(w.Shown("WarningLine"));
  EXPECT_TRUE(w.form.WarningLines().isEmpty());
}

TEST(Warnings, TheLinesOffersGiveTheBestRectangleAndTheRunFromTheAxes) {
  const TempFolder folder;
  const std::string file =
      folder.Write("star.txt", ContourText(ReadPoints(Docs + "star.txt"), 1000, 1000));
  Window w(English);
  bool fromAxes = true;
  int pictures = 0;
  QImage shown;
  w.form.ShowBest = [&](const State& run, bool shiftToAxes) {
    ++pictures;
    fromAxes = shiftToAxes;
    shown = BestRectanglePicture(run, StudiedShapeOf(run, w.form.Details()), shiftToAxes, w.form,
                                 w.dialogs);
  };
  w.Click("RadioButton2");
  ClickOpen(file)(w);
  w.Type("Edit4", "0.1");
  w.Click("Button1");
  ASSERT_TRUE(w.Shown("WarningLine"));
  // The offers come after the design's last control in the tab order.
  const auto tabFrom = [](QWidget& control) {
    QWidget* next = control.nextInFocusChain();
    while (next != &control && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible()))
      next = next->nextInFocusChain();
    return next;
  };
  EXPECT_EQ(tabFrom(w.Find("Button6")), &w.Find("BestRectangleButton"));
  EXPECT_EQ(tabFrom(w.Find("BestRectangleButton")), &w.Find("RunFromAxesButton"));
  // The offers' keys are the window's shortcuts.
  w.form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));

  // The best rectangle: the picture rectfit-cli draws with --picture --optimum.
  // A button's key clicks it as the mouse does, a moment later.
  QTest::keyClick(&w.Find("Button1"), Qt::Key_B, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pictures == 1; }));
  EXPECT_FALSE(fromAxes);
  const std::string png = folder.File("optimum.png");
  ASSERT_EQ(RunWith({"--locale", "C", "--file", file, "--step", "0.1", "--threshold", "0.1",
                     "--optimum", "--picture", png})
                .code,
            0);
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
            QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32));

  // The run from the axes: the figures of --shift-to-axes, and no more away-from-axes.
  QTest::keyClick(&w.Find("Button1"), Qt::Key_R, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Text("Edit8") != "1"; }));
  const CliRun shifted = RunWith({"--locale", "C", "--file", file, "--step", "0.1", "--threshold",
                                  "0.1", "--shift-to-axes", "--json"});
  EXPECT_EQ(w.Text("Edit8"), std::to_string(static_cast<int>(Number(shifted.out, "moves"))));
  EXPECT_EQ(Codes(w.form.Warnings()),
            (std::vector<std::string>{"estimate-differs", "estimate-differs"}));
  // Shown checked, to be undone the same way.
  EXPECT_TRUE(w.Shown("RunFromAxesButton"));
  EXPECT_TRUE(w.Find<QPushButton>("RunFromAxesButton").isChecked());
  QTest::keyClick(&w.Find("Button1"), Qt::Key_B, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pictures == 2; }));
  EXPECT_TRUE(fromAxes);
  const std::string shiftedPng = folder.File("shifted.png");
  ASSERT_EQ(RunWith({"--locale", "C", "--file", file, "--step", "0.1", "--threshold", "0.1",
                     "--shift-to-axes", "--optimum", "--picture", shiftedPng})
                .code,
            0);
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
            QImage(QString::fromStdString(shiftedPng)).convertToFormat(QImage::Format_RGB32));
}

// "The best rectangle" is offered only when there is one; otherwise the line says so.
TEST(Warnings, NoBestRectangleIsOfferedWhenThereIsNone) {
  struct BestRow {
    const char* name;
    std::string file;  // empty: the ellipse
    const char* threshold;
    bool offered;
    const char* says;  // a sentence of the line
  };
  const BestRow rows[] = {
      {"the bow-tie crosses itself", Docs + "bowtie.txt", "0,1", false,
       "Контур пересекает сам себя или не ограничивает площади: точных ошибок и лучшего "
       "прямоугольника нет."},
      {"a threshold below 0", "", "-1", false,
       "Лучшего прямоугольника нет: ни один не укладывается в порог."},
      {"a threshold of 0 is met by the starting rectangle", "", "0", true, ""},
  };
  for (const BestRow& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    if (!row.file.empty()) {
      w.Click("RadioButton2");
      ClickOpen(row.file)(w);
    }
    w.Type("Edit5", row.threshold);
    w.Click("Button1");
    ASSERT_TRUE(w.Shown("WarningLine"));
    EXPECT_EQ(w.Shown("BestRectangleButton"), row.offered);
    const QString line = w.Find<QWidget>("WarningLine").toolTip();
    EXPECT_TRUE(line.contains(QString::fromUtf8(row.says))) << line.toStdString();
  }
}

// The line's offers are buttons as the form's: Tab shows its frame on them and Return presses
// them, as Space does.
TEST(Warnings, TheLinesOffersShowTheirFocusAndReturnPressesThem) {
  const TempFolder folder;
  const std::string file =
      folder.Write("star.txt", ContourText(ReadPoints(Docs + "star.txt"), 1000, 1000));
  Window w(English);
  int pictures = 0;
  w.form.ShowBest = [&](const State&, bool) { ++pictures; };
  w.Click("RadioButton2");
  ClickOpen(file)(w);
  w.Type("Edit4", "0.1");
  w.Click("Button1");
  w.form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
  for (const char* name : {"BestRectangleButton", "RunFromAxesButton"}) {
    SCOPED_TRACE(name);
    auto& offer = w.Find<QPushButton>(name);
    w.Find("Button6").setFocus(Qt::TabFocusReason);
    const QImage unfocused = offer.grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (std::string(name) == "RunFromAxesButton")
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &offer);
    EXPECT_NE(offer.grab().toImage(), unfocused) << "a visible focus frame";
  }
  w.Find("BestRectangleButton").setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(pictures, 1);
  const std::string moves = w.Text("Edit8");
  w.Find("RunFromAxesButton").setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
  EXPECT_NE(w.Text("Edit8"), moves);
  EXPECT_TRUE(w.Find<QPushButton>("RunFromAxesButton").isChecked());
}

QByteArray Bytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Once chosen, the run from the axes is an input of every run: Calculate, Draw, Graph and the
// records all take it, until it is chosen again.
TEST(Warnings, TheRunFromTheAxesIsAnInputOfEveryRunUntilUndone) {
  const TempFolder folder;
  const std::string file =
      folder.Write("star.txt", ContourText(ReadPoints(Docs + "star.txt"), 1000, 1000));
  Window w(English);
  w.Click("RadioButton2");
  ClickOpen(file)(w);
  w.Type("Edit4", "0.1");
  w.Click("Button1");
  ASSERT_EQ(w.Text("Edit8"), "1");
  w.form.RunFromAxes();
  const std::vector<std::string> cli = {
      "--locale", "C", "--file", file, "--step", "0.1", "--threshold", "0.1", "--shift-to-axes"};
  const auto cliBytes = [&](const std::string& option, const std::string& name) {
    std::vector<std::string> args = cli;
    args.insert(args.end(), {option, folder.File(name)});
    EXPECT_EQ(RunWith(args).code, 0);
    return Bytes(folder.File(name));
  };
  const CliRun shifted = [&] {
    std::vector<std::string> args = cli;
    args.push_back("--json");
    return RunWith(args);
  }();
  const std::string moves = std::to_string(static_cast<int>(Number(shifted.out, "moves")));
  ASSERT_NE(moves, "1");
  EXPECT_EQ(w.Text("Edit8"), moves);

  // Draw: the picture of the run from the axes.
  TForm2 picture(*w.state, w.form, w.dialogs);
  w.dialogs.YesNoAnswers = {false};
  picture.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
  QTRY_VERIFY(w.dialogs.YesNoAnswers.empty());
  QTest::qWait(0);
  w.dialogs.SaveImageAnswers.push_back(folder.File("picture.png"));
  QTest::keyClick(&picture, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Bytes(folder.File("picture.png")), cliBytes("--picture", "cli-picture.png"));
  picture.close();

  // Graph: the same run's errors, and no error box.
  TForm3 graph(*w.state, w.form, w.dialogs);
  graph.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
  QTest::qWait(0);
  w.dialogs.SaveImageAnswers.push_back(folder.File("graph.png"));
  QTest::keyClick(&graph, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Bytes(folder.File("graph.png")), cliBytes("--graph", "cli-graph.png"));
  graph.close();
  EXPECT_TRUE(w.dialogs.Errors().empty());

  // Calculate again keeps it; the records are the run's.
  w.Click("Button1");
  EXPECT_EQ(w.Text("Edit8"), moves);
  w.dialogs.SaveTableAnswers.push_back(folder.File("records.csv"));
  w.form.SaveRecords();
  EXPECT_EQ(Bytes(folder.File("records.csv")), cliBytes("--records", "cli-records.csv"));

  // Chosen again, it is undone.
  w.form.RunFromAxes();
  EXPECT_EQ(w.Text("Edit8"), "1");
  EXPECT_FALSE(w.Find<QPushButton>("RunFromAxesButton").isChecked());
}

TEST(Warnings, ARunFromTheAxesDoesNotDependOnWhereTheContourLies) {
  // Differences of the rounding of coordinates up to 1e5 and of the sums over them.
  constexpr double Agreement = 1e-6;
  const auto star = ReadPoints(Docs + "star.txt");
  const TempFolder folder;
  const auto run = [&](double offset) {
    const std::string file = folder.Write("moved.txt", ContourText(star, offset, offset));
    const CliRun result = RunWith({"--locale", "C", "--file", file, "--step", "0.1", "--threshold",
                                   "0.1", "--shift-to-axes", "--json"});
    EXPECT_EQ(result.code, 0) << result.err;
    return result.out;
  };
  const std::string original = run(0);
  const double offsets[] = {1000, -1000, 100000, -100000};
  for (const double offset : offsets) {
    SCOPED_TRACE(offset);
    const std::string moved = run(offset);
    EXPECT_EQ(Number(moved, "moves"), Number(original, "moves"));
    for (const char* figure : {"type1", "type2", "exact_type1", "exact_type2"})
      EXPECT_NEAR(Number(moved, figure), Number(original, figure), Agreement) << figure;
    // The rectangle in the file's own coordinates moves with the contour.
    const std::string box = "\"input_rectangle\": \\{\"xmin\": ([-0-9.e+]+)";
    EXPECT_NEAR(std::stod(Matches(moved, box).front()),
                std::stod(Matches(original, box).front()) + offset, Agreement);
    EXPECT_EQ(Matches(moved, "\"code\": \"([a-z-]+)\""),
              Matches(original, "\"code\": \"([a-z-]+)\""));
  }
}

}  // namespace
}  // namespace rectfit::testing
