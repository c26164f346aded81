// The window's best rectangles of a file's whole shape (holes, other parts) against rectfit-cli's
// on the same file: the details, the best rectangle's window and picture, the best orientation,
// the best rectangle at all, the frontier and the records.

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/bestwindow.h"
#include "app/frontierwindow.h"
#include "clirun.h"
#include "core/realformat.h"
#include "picture/picturewindow.h"
#include "tempfolder.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

using nlohmann::json;

void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

QByteArray Bytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A figure as the Russian window writes it.
std::string Shown(const json& value) {
  return FormatGeneral(value.get<double>(), ",");
}

/// An exact figure of the JSON, absent where it is null.
std::optional<double> Figure(const json& value) {
  if (value.is_null()) return std::nullopt;
  return value.get<double>();
}

std::string BoxText(const json& box) {
  return "[" + Shown(box["xmin"]) + "; " + Shown(box["xmax"]) + "] × [" + Shown(box["ymin"]) +
         "; " + Shown(box["ymax"]) + "]";
}

std::int64_t MoveCount(const json& moves) {
  return moves["left"].get<std::int64_t>() + moves["right"].get<std::int64_t>() +
         moves["bottom"].get<std::int64_t>() + moves["top"].get<std::int64_t>();
}

/// The best rectangle's figures line, as the details and its window write them.
std::string FiguresLine(const json& optimum) {
  return "Ошибка 1-го рода " + Shown(optimum["exact_type1"]) + ", 2-го рода " +
         Shown(optimum["exact_type2"]) + ", шагов " + std::to_string(MoveCount(optimum["moves"])) +
         ".";
}

/// One file of the table: each fails where the window took the greedy's ring alone.
struct ShapeFile {
  const char* name;
  const char* file;
  const char* text;
};

// The ring alone of each is its own best rectangle (type I 0): the whole shape's is not.
const ShapeFile Files[] = {
    {"a square with a hole", "hole.wkt",
     "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (2 2, 5 2, 5 5, 2 5, 2 2))"},
    // The greedy takes the second, larger part; the lattice spans both. Below the axes the
    // reader shifts the ring, and the shape moves with it.
    {"a MULTIPOLYGON whose larger part is the second", "parts.wkt",
     "MULTIPOLYGON (((-20 -10, -12 -10, -12 -4, -20 -4, -20 -10)), "
     "((-8 -10, -2 -10, -2 -1, -8 -1, -8 -10)))"},
    // Metres of a projected layer, far from the origin.
    {"GeoJSON with a hole far from the origin", "far.geojson",
     R"({"type": "Polygon", "coordinates": [[[500000, 4100000], [500010, 4100000], )"
     R"([500010, 4100008], [500000, 4100008], [500000, 4100000]], [[500002, 4100002], )"
     R"([500002, 4100005], [500005, 4100005], [500005, 4100002], [500002, 4100002]]]})"},
};

/// rectfit-cli's JSON on `file` with `options`.
json CliJson(const std::string& file, std::vector<std::string> options) {
  options.insert(options.begin(), {"--locale", "ru_RU", "--file", file, "--json"});
  const CliRun cli = RunWith(options);
  EXPECT_EQ(cli.code, 0) << cli.err;
  return json::parse(cli.out);
}

/// The bytes of the file that rectfit-cli writes with `option` on `file`.
QByteArray CliFile(const TempFolder& folder, const std::string& file,
                   std::vector<std::string> options, const std::string& written) {
  options.insert(options.begin(), {"--locale", "ru_RU", "--file", file});
  options.push_back(folder.File(written));
  const CliRun cli = RunWith(options);
  EXPECT_EQ(cli.code, 0) << cli.err;
  return Bytes(folder.File(written));
}

/// The Russian window after Calculate on `file`.
struct Calculated {
  explicit Calculated(const std::string& file) {
    ShowActive(w.form);
    w.form.StartWithFile(file);
    w.Click("Button1");
  }
  Window w{Russian};
};

TEST(WindowShapes, TheDetailsGiveTheWholeShapesBestRectangle) {
  for (const ShapeFile& row : Files) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const std::string file = folder.Write(row.file, row.text);
    Calculated c(file);
    QTest::keyClick(&c.w.form, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(c.w.dialogs.Messages().size(), 1U);
    const json optimum = CliJson(file, {"--optimum"})["optimum"];
    const std::string shown = c.w.dialogs.Messages()[0];
    EXPECT_NE(shown.find("\nЛучший прямоугольник: " + BoxText(optimum["rectangle"]) + "\n" +
                         FiguresLine(optimum)),
              std::string::npos)
        << shown;
  }
}

TEST(WindowShapes, TheBestRectanglesWindowAndPictureAreRectfitClis) {
  for (const ShapeFile& row : Files) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const std::string file = folder.Write(row.file, row.text);
    const QByteArray cliPicture = CliFile(folder, file, {"--optimum", "--picture"}, "cli.png");
    ASSERT_FALSE(cliPicture.isEmpty());
    Calculated c(file);
    BestRectangleWindow best(*c.w.state, c.w.form, c.w.dialogs);
    ShowActive(best);
    QTRY_VERIFY(!best.FiguresText().isEmpty());
    const json cli = CliJson(file, {"--optimum"});
    // Where the best rectangle is the greedy's own, the window says that its green hides the red.
    const bool greedys = cli["optimum"]["rectangle"] == cli["rectangle"];
    EXPECT_EQ(best.FiguresText().toStdString(),
              FiguresLine(cli["optimum"]) +
                  (greedys ? " Это итоговый прямоугольник счёта: зелёный скрывает красный." : ""));
    c.w.dialogs.SaveImageAnswers.push_back(folder.File("best.png"));
    QTest::keyClick(&best, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Bytes(folder.File("best.png")), cliPicture);
    best.close();

    // The picture window's Ctrl+B draws the same green over its own drawing.
    TForm2 picture(*c.w.state, c.w.form, c.w.dialogs);
    picture.DrawBest = [&c](const State& run, const Viewport& view, DrawingSurface& bitmap) {
      DrawBestRectangle(run, StudiedShapeOf(run, c.w.form.Details()), view, bitmap);
    };
    c.w.dialogs.YesNoAnswers = {false};
    ShowActive(picture);
    QTest::qWait(0);
    QTest::keyClick(&picture, Qt::Key_B, Qt::ControlModifier);
    c.w.dialogs.SaveImageAnswers.push_back(folder.File("picture.png"));
    QTest::keyClick(&picture, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Bytes(folder.File("picture.png")), cliPicture);
    picture.close();
    EXPECT_TRUE(c.w.dialogs.Errors().empty());
  }
}

/// A layer of one feature, in metres of UTM zone 33N, whose geometry is `geometry`.
std::string LayerOf(const std::string& geometry) {
  return R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": )"
         R"("urn:ogc:def:crs:EPSG::32633"}}, "features": [{"type": "Feature", "properties": {}, )"
         R"("geometry": )" +
         geometry + "}]}";
}

TEST(WindowShapes, TheBestOrientationTurnsTheWholeShape) {
  // rectfit-cli runs each feature of a layer on its whole shape.
  const struct {
    const char* name;
    std::string geometry;
  } rows[] = {
      // The ring alone is best upright; the shape with its hole a little turned.
      {"a square with a hole",
       R"({"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 8], [0, 8], [0, 0]], )"
       R"([[2, 2], [2, 5], [5, 5], [5, 2], [2, 2]]]})"},
      {"two parts, the second the larger",
       R"({"type": "MultiPolygon", "coordinates": [[[[-20, -10], [-12, -10], [-12, -4], )"
       R"([-20, -4], [-20, -10]]], [[[-8, -10], [-2, -10], [-2, -1], [-8, -1], [-8, -10]]]]})"},
      // Two triangular holes leave a band along the diagonal: the shape is best at 45 degrees,
      // its upright ring at 0.
      {"a band along the diagonal between two holes",
       R"({"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]], )"
       R"([[0.2, 2.6], [7.4, 9.8], [0.2, 9.8], [0.2, 2.6]], )"
       R"([[2.6, 0.2], [9.8, 0.2], [9.8, 7.4], [2.6, 0.2]]]})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const std::string file = folder.Write("layer.geojson", LayerOf(row.geometry));
    Calculated c(file);
    c.w.dialogs.YesNoAnswers = {false};
    QTest::keyClick(&c.w.form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(c.w.dialogs.Questions().size(), 1U);
    const CliRun cli = RunWith({"--locale", "ru_RU", "--file", file, "--each-feature", "--jsonl",
                                "--optimum", "--orientation", "best"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    const json optimum = json::parse(cli.out)["optimum"];
    const std::string angle = optimum.contains("angle") ? Shown(optimum["angle"]) : "0";
    // The file run alone finds the same: its shape turned whole, then the run at the angle.
    const json single = CliJson(file, {"--optimum", "--orientation", "best"});
    EXPECT_EQ(Shown(single["orientation"]["angle"]), angle);
    EXPECT_EQ(FiguresLine(single["optimum"]), FiguresLine(optimum));
    const std::string shown = c.w.dialogs.Questions()[0];
    EXPECT_TRUE(shown.starts_with("Лучшая ориентация: " + angle + "° (углов: ")) << shown;
    EXPECT_NE(shown.find(")\n" + FiguresLine(optimum) + "\n"), std::string::npos) << shown;
    if (optimum.contains("corners")) {
      const json& corner = optimum["corners"][0];
      EXPECT_NE(shown.find("Вершины: (" + Shown(corner[0]) + "; " + Shown(corner[1]) + ")"),
                std::string::npos)
          << shown;
    }
  }
}

TEST(WindowShapes, ARunAtAnAngleTurnsTheWholeShape) {
  // At an angle the window once turned the greedy's ring alone: the hole and the other parts
  // were gone from the exact figures, the warnings and the best rectangle.
  const double angles[] = {30, -20, 12.5};
  for (std::size_t i = 0; i < std::size(Files); ++i) {
    const ShapeFile& row = Files[i];
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const std::string file = folder.Write(row.file, row.text);
    Calculated c(file);
    c.w.form.RunAtAngle(angles[i]);
    const json cli = CliJson(file, {"--angle", FormatGeneral(angles[i], ","), "--optimum"});
    const ExactErrors& exact = c.w.form.Details().Exact;
    EXPECT_EQ(exact.Type1, Figure(cli["exact_type1"]));
    EXPECT_EQ(exact.Type2, Figure(cli["exact_type2"]));
    std::vector<std::string> codes;
    for (const RunWarning& warning : c.w.form.Warnings())
      codes.emplace_back(warning.Code());
    std::vector<std::string> cliCodes;
    for (const json& warning : cli["warnings"])
      cliCodes.push_back(warning["code"].get<std::string>());
    EXPECT_EQ(codes, cliCodes);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "part-of-shape"), codes.end());
    QTest::keyClick(&c.w.form, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(c.w.dialogs.Messages().size(), 1U);
    const std::string shown = c.w.dialogs.Messages()[0];
    EXPECT_NE(shown.find("\nЛучший прямоугольник: " + BoxText(cli["optimum"]["rectangle"]) + "\n" +
                         FiguresLine(cli["optimum"])),
              std::string::npos)
        << shown;
    // The best rectangle's picture is the turned one, in the file's coordinates.
    BestRectangleWindow window(*c.w.state, c.w.form, c.w.dialogs);
    ShowActive(window);
    QTRY_VERIFY(!window.FiguresText().isEmpty());
    c.w.dialogs.SaveImageAnswers.push_back(folder.File("best.png"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(
        Bytes(folder.File("best.png")),
        CliFile(folder, file, {"--angle", FormatGeneral(angles[i], ","), "--optimum", "--picture"},
                "cli.png"));
    window.close();
    ShowActive(c.w.form);
    // The best orientation turns the shape as the file has it, whatever the run's angle.
    c.w.dialogs.YesNoAnswers = {false};
    QTest::keyClick(&c.w.form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(c.w.dialogs.Questions().size(), 1U);
    const json best = CliJson(file, {"--optimum", "--orientation", "best"});
    EXPECT_TRUE(c.w.dialogs.Questions()[0].starts_with(
        "Лучшая ориентация: " + Shown(best["orientation"]["angle"]) + "° (углов: " +
        best["orientation"]["angles_tried"].dump() + ")\n" + FiguresLine(best["optimum"])))
        << c.w.dialogs.Questions()[0];
    // The picture window's turned picture draws the shape's other rings as rectfit-cli does.
    TForm2 picture(*c.w.state, c.w.form, c.w.dialogs);
    c.w.dialogs.YesNoAnswers = {false};
    ShowActive(picture);
    QTest::qWait(0);
    c.w.dialogs.SaveImageAnswers.push_back(folder.File("picture.png"));
    QTest::keyClick(&picture, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Bytes(folder.File("picture.png")),
              CliFile(folder, file, {"--angle", FormatGeneral(angles[i], ","), "--picture"},
                      "cli-picture.png"));
    picture.close();
  }
}

TEST(WindowShapes, TheBestAtAllIsOfTheWholeShape) {
  for (const ShapeFile& row : Files) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const std::string file = folder.Write(row.file, row.text);
    Calculated c(file);
    QTest::keyClick(&c.w.form, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(c.w.dialogs.Messages().size(), 1U);
    const json best = CliJson(file, {"--best"})["best"];
    EXPECT_EQ(c.w.dialogs.Messages()[0],
              "Лучший прямоугольник вообще: " + BoxText(best["input_rectangle"]) +
                  "\nОшибка 1-го рода " + Shown(best["exact_type1"]) + ", 2-го рода " +
                  Shown(best["exact_type2"]) + "; ни один прямоугольник в пороге не ниже " +
                  Shown(best["lower_bound"]) + ".");
  }
}

TEST(WindowShapes, TheFrontierAndTheRecordsAreOfTheWholeShape) {
  for (const ShapeFile& row : Files) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    const std::string file = folder.Write(row.file, row.text);
    Calculated c(file);
    c.w.dialogs.SaveTableAnswers.push_back(folder.File("records"));
    QTest::keyClick(&c.w.form, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Bytes(folder.File("records.csv")), CliFile(folder, file, {"--records"}, "cli.csv"));

    FrontierWindow frontier(*c.w.state, c.w.form, c.w.dialogs);
    ShowActive(frontier);
    QTRY_VERIFY(frontier.Bitmap().Image().size() == QSize(850, 600));
    QTest::qWait(0);
    c.w.dialogs.SaveImageAnswers.push_back(folder.File("frontier.png"));
    QTest::keyClick(&frontier, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Bytes(folder.File("frontier.png")),
              CliFile(folder, file, {"--frontier-plot"}, "cli-frontier.png"));
    frontier.close();
    EXPECT_TRUE(c.w.dialogs.Errors().empty());
  }
}

}  // namespace
}  // namespace rectfit::testing
