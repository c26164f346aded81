#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "draw/surface.h"
#include "geometry/exact.h"
#include "geometry/orientation.h"
#include "madelocale.h"
#include "tempfolder.h"

namespace rectfit {
namespace {

using testing::RunWith;
using testing::TempFolder;

/// Figures of runs that differ only by roundings of the turned points agree this closely.
constexpr double Agreement = 1e-9;

const std::string LShape = std::string(RECTFIT_DOCS_CONTOURS) + "/l-shape.txt";
const std::string Star = std::string(RECTFIT_DOCS_CONTOURS) + "/star.txt";

QJsonObject JsonOf(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Point> PointsOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<Point> points;
  for (Point v; in >> v.X >> v.Y;)
    points.push_back(v);
  return points;
}

std::vector<Point> CornersOf(const QJsonValue& corners) {
  std::vector<Point> points;
  for (const auto& corner : corners.toArray())
    points.push_back({corner.toArray()[0].toDouble(), corner.toArray()[1].toDouble()});
  return points;
}

TEST(AngleCli, AngleZeroIsTheRunWithoutIt) {
  const std::vector<std::vector<std::string>> runs{
      {"--locale", "C", "--json", "--optimum"},
      {"--locale", "C", "--optimum", "--file", LShape, "--step", "0.3"},
      {"--locale", "C", "--jsonl", LShape, Star}};
  // A whole number of turns, or a turn too small to move a coordinate, is the angle 0: these
  // once ran the ellipse as a file's points (7 moves against 8).
  for (const char* angle : {"0", "360", "-720", "1e-320", "-1e-300", "3600"}) {
    SCOPED_TRACE(angle);
    for (std::vector<std::string> args : runs) {
      const auto without = RunWith(args);
      args.insert(args.end() - (args[2] == "--jsonl" ? 2 : 0), {"--angle", angle});
      const auto with = RunWith(args);
      ASSERT_EQ(with.code, 0) << with.err;
      EXPECT_EQ(with.out, without.out);
      EXPECT_EQ(with.err, without.err);
    }
  }
}

TEST(AngleCli, ATurnedEllipseIsClosed) {
  // Its last point lies one rounding from its first; turned, the two once printed alike in a
  // not-closed warning.
  for (const char* angle : {"30", "45", "90", "0.001", "359"}) {
    const auto run =
        RunWith({"--locale", "C", "--ellipse", "5", "3", "100", "--angle", angle, "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("not-closed"), std::string::npos) << angle << ": " << run.out;
  }
}

TEST(AngleCli, ARunAtAnAngleIsTheRunOfTheTurnedPointsWithTheCornersBack) {
  // The L turned by -30° into a file of its own: the same run, figure for figure.
  const TempFolder folder;
  const std::string turned = (folder.Path() / "turned.txt").string();
  {
    std::ofstream out(turned);
    out.precision(17);
    for (const Point& v : IntoFrame(PointsOf(LShape), RotationOf(30)))
      out << v.X << ' ' << v.Y << '\n';
  }
  const auto atAngle =
      RunWith({"--locale", "C", "--json", "--optimum", "--angle", "30", "--file", LShape});
  const auto ofFile = RunWith({"--locale", "C", "--json", "--optimum", "--file", turned});
  ASSERT_EQ(atAngle.code, 0) << atAngle.err;
  const QJsonObject a = JsonOf(atAngle.out), f = JsonOf(ofFile.out);
  for (const char* figure : {"moves", "exact_type1", "exact_type2", "contour_area"})
    EXPECT_NEAR(a[figure].toDouble(), f[figure].toDouble(), Agreement) << figure;
  EXPECT_NEAR(a["optimum"]["exact_type1"].toDouble(), f["optimum"]["exact_type1"].toDouble(),
              Agreement);
  EXPECT_EQ(a["angle"].toDouble(), 30);
  EXPECT_FALSE(f.contains("angle"));
  EXPECT_FALSE(f.contains("corners"));

  // The corners, counter-clockwise in the input's frame, enclose the rectangle's area and leave
  // out of the L what the run's exact type I error says.
  for (const QJsonObject& owner : {a, a["optimum"].toObject()}) {
    const std::vector<Point> corners = CornersOf(owner["corners"]);
    ASSERT_EQ(corners.size(), 4u);
    const QJsonObject box = owner["rectangle"].toObject();
    double twiceArea = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      const Point& p = corners[c];
      const Point& q = corners[(c + 1) % 4];
      twiceArea += p.X * q.Y - q.X * p.Y;
    }
    const double width = box["xmax"].toDouble() - box["xmin"].toDouble();
    const double height = box["ymax"].toDouble() - box["ymin"].toDouble();
    EXPECT_NEAR(twiceArea / 2, width * height, Agreement);
    // Its lower-left in the frame comes first (the greedy's rectangle may have collapsed).
    if (!(width > 0 && height > 0)) continue;
    const Rotation r = RotationOf(30);
    EXPECT_NEAR(IntoFrame(corners[0], r).X, IntoFrame(corners[3], r).X, Agreement);
    EXPECT_LT(IntoFrame(corners[0], r).X, IntoFrame(corners[1], r).X);
    EXPECT_LT(IntoFrame(corners[0], r).Y, IntoFrame(corners[3], r).Y);
  }
}

/// The numbers of `text` in order.
std::vector<double> NumbersIn(const std::string& text) {
  static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?)");
  std::vector<double> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it)
    found.push_back(std::stod(it->str()));
  return found;
}

TEST(AngleCli, ThePlainOptimumAtAnAngleHasTheCornersTheJsonHas) {
  struct Case {
    std::vector<std::string> Turn;
    const char* Locale;
    const char* Label;
  };
  const Case cases[] = {{{"--angle", "30"}, "C", "Optimum corners: "},
                        {{"--orientation", "best"}, "C", "Optimum corners: "},
                        {{"--angle", "30"}, "ru_RU.UTF-8", "Углы оптимума: "},
                        {{"--angle", "0"}, "C", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Turn[0] + " " + c.Turn[1] + " " + c.Locale);
    std::vector<std::string> plain = {"--locale", c.Locale, "--optimum", "--file", LShape};
    plain.insert(plain.end(), c.Turn.begin(), c.Turn.end());
    std::vector<std::string> json = plain;
    json.push_back("--json");
    const auto text = RunWith(plain);
    const auto object = RunWith(json);
    ASSERT_EQ(text.code, 0) << text.err;
    ASSERT_EQ(object.code, 0) << object.err;
    if (c.Label == nullptr) {
      EXPECT_EQ(text.out.find("Optimum corners"), std::string::npos) << text.out;
      continue;
    }
    const std::size_t at = text.out.find(c.Label);
    ASSERT_NE(at, std::string::npos) << text.out;
    const std::size_t from = at + std::string(c.Label).size();
    const std::vector<double> shown =
        NumbersIn(text.out.substr(from, text.out.find('\n', from) - from));
    std::vector<double> given;
    const QJsonObject result = JsonOf(object.out);
    for (const Point& v : CornersOf(result["optimum"]["corners"])) {
      given.push_back(v.X);
      given.push_back(v.Y);
    }
    ASSERT_EQ(given.size(), 8u) << object.out;
    EXPECT_EQ(shown, given) << text.out;
  }
}

TEST(AngleCli, TheBestOrientationRunsAtItsAngleAndTablesEveryAngleTried) {
  const TempFolder folder;
  const std::string table = (folder.Path() / "angles.csv").string();
  const std::string plot = (folder.Path() / "angles.png").string();
  const auto best = RunWith({"--locale", "C", "--json", "--optimum", "--orientation", "best",
                             "--orientation-table", table, "--orientation-plot", plot, "--file",
                             Star, "--step", "0.3"});
  ASSERT_EQ(best.code, 0) << best.err;
  const QJsonObject json = JsonOf(best.out);
  const double angle = json["orientation"]["angle"].toDouble();
  EXPECT_EQ(json["angle"].toDouble(), angle);
  const double type1 = json["optimum"]["exact_type1"].toDouble();

  std::istringstream rows(ReadAll(table));
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line, "angle,exact_type1,exact_type2,left,right,bottom,top,x1,y1,x2,y2,x3,y3,x4,y4");
  int count = 0;
  double previous = -1;
  while (std::getline(rows, line)) {
    ++count;
    const double at = std::stod(line);
    EXPECT_GT(at, previous);
    previous = at;
    const std::size_t comma = line.find(',');
    if (line[comma + 1] == ',') continue;
    EXPECT_GE(std::stod(line.substr(comma + 1)), type1 - 1e-12) << line;
  }
  EXPECT_EQ(count, json["orientation"]["angles_tried"].toInt());
  EXPECT_GE(count, 180);
  // The least type I error against the angle in green, the answer's cross in red.
  const QImage image = QImage(QString::fromStdString(plot)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(850, 600));
  int green = 0, red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      green += image.pixel(x, y) == ToRgb(clGreen);
      red += image.pixel(x, y) == ToRgb(clRed);
    }
  }
  EXPECT_GT(green, 700);  // a line across the 90 degrees
  EXPECT_GT(red, 15);

  // The answer is the optimum of a run at that angle.
  const auto again = RunWith({"--locale", "C", "--json", "--optimum", "--angle",
                              std::to_string(angle), "--file", Star, "--step", "0.3"});
  const QJsonObject optimum = JsonOf(again.out)["optimum"].toObject();
  EXPECT_NEAR(optimum["exact_type1"].toDouble(), type1, Agreement);
}

TEST(AngleCli, ThePictureOfATurnedRunShowsItsRectanglesInTheInputsFrame) {
  const TempFolder folder;
  const auto colours = [&](const std::vector<std::string>& extra) {
    const std::string png = (folder.Path() / "turned.png").string();
    std::vector<std::string> args{"--locale", "C",         "--file",    LShape, "--angle",
                                  "20",       "--optimum", "--picture", png};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunWith(args).code, 0);
    const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ++count[image.pixel(x, y)];
    return count;
  };
  auto plain = colours({});
  EXPECT_GT(plain[ToRgb(clBlack)], 1000);
  EXPECT_GT(plain[ToRgb(clRed)], 100);
  EXPECT_GT(plain[ToRgb(clGreen)], 1000);
  EXPECT_EQ(plain[ToRgb(clBlue)], 0);
  auto moves = colours({"--moves"});
  EXPECT_GT(moves[ToRgb(clBlue)], 1000);
  // Turned rectangles: a side that is neither a row nor a column of pixels, so the green
  // rectangle's pixels spread over many rows and columns at once.
  EXPECT_GT(plain[ToRgb(clGreen)], 2 * (850 / 4));
}

TEST(AngleCli, BadRequestsAreRefused) {
  const std::vector<std::vector<std::string>> cases{
      {"--angle", "abc"},
      {"--angle", "1e400"},
      {"--orientation", "best"},
      {"--optimum", "--orientation", "worst"},
      {"--optimum", "--orientation", "best", "--angle", "10"},
      {"--orientation-table", "x.csv"}};
  for (std::vector<std::string> args : cases) {
    args.insert(args.begin(), {"--locale", "C"});
    const auto run = RunWith(args);
    EXPECT_EQ(run.code, 2) << args[2] << ' ' << run.err;
  }
}

TEST(AngleCli, TheOrientationPlotIsTheSameInALocaleWithADecimalComma) {
  // A Russian locale writes 0,1 where printf's "%f" is asked for 0.1.
  const TempFolder folder;
  const auto plot = [&](const std::string& name) {
    const std::string path = folder.File(name);
    const auto run = RunWith({"--locale", "C", "--optimum", "--orientation", "best",
                              "--orientation-plot", path, "--file", Star, "--step", "0.3"});
    EXPECT_EQ(run.code, 0) << run.err;
    return ReadAll(path);
  };
  const std::string inC = plot("c.png");
  const testing::NumericLocale russian(folder.Path(), "ru_RU");
  if (!russian.Loaded()) GTEST_SKIP() << "no ru_RU locale to make (Debian's locales, localedef)";
  EXPECT_EQ(plot("ru.png"), inC);
}

TEST(AngleCli, AShapeTurnsWholeForItsOrientationAndItsRunAtAnAngle) {
  // Both once turned the greedy's ring alone: the band's upright ring is best at 0 degrees, and
  // the square turned a quarter lost its hole.
  const TempFolder folder;
  // Two triangular holes leave a band along the diagonal of a 10 x 10 square.
  const std::string band = folder.Write(
      "band.geojson",
      R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": )"
      R"("EPSG:32633"}}, "features": [{"type": "Feature", "properties": {}, "geometry": )"
      R"({"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]], )"
      R"([[0.2, 2.6], [7.4, 9.8], [0.2, 9.8], [0.2, 2.6]], )"
      R"([[2.6, 0.2], [9.8, 0.2], [9.8, 7.4], [2.6, 0.2]]]}}]})");
  const std::vector<std::string> best = {"--locale", "C",      "--optimum", "--orientation",
                                         "best",     "--file", band};
  std::vector<std::string> single = best;
  single.push_back("--json");
  const QJsonObject alone = JsonOf(RunWith(single).out);
  std::vector<std::string> layer = best;
  layer.insert(layer.end(), {"--each-feature", "--jsonl"});
  const QJsonObject feature = JsonOf(RunWith(layer).out);
  EXPECT_EQ(alone["orientation"].toObject()["angle"].toDouble(), 45);
  EXPECT_EQ(feature["optimum"].toObject()["angle"].toDouble(), 45);
  EXPECT_EQ(alone["optimum"].toObject()["exact_type1"].toDouble(),
            feature["optimum"].toObject()["exact_type1"].toDouble());

  // A square with a hole of 9 in 80 runs no move at a quarter turn: its rectangle is the whole
  // square, and the hole is outside the shape.
  const std::string hole =
      folder.Write("hole.wkt", "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (2 2, 5 2, 5 5, 2 5, 2 2))");
  const QJsonObject turned =
      JsonOf(RunWith({"--locale", "C", "--file", hole, "--angle", "90", "--json"}).out);
  EXPECT_EQ(turned["moves"].toInt(), 0);
  EXPECT_EQ(turned["exact_type2"].toDouble(), 9.0 / 80);
  bool partOfShape = false;
  for (const QJsonValue& warning : turned["warnings"].toArray())
    partOfShape = partOfShape || warning.toObject()["code"].toString() == "part-of-shape";
  EXPECT_TRUE(partOfShape);
}

}  // namespace
}  // namespace rectfit
