// Where the windows go on the screen: at their design places where those fit, else inside the
// available area. The windows' rows run at the test's scale (twice, on a 1280 × 1024 screen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "app/bestwindow.h"
#include "app/frontierwindow.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "ui/placement.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

TEST(Placement, InsideTheAvailableAreaAtTheDesignPlaceWhereItFits) {
  struct Row {
    const char* name;
    QPoint designed;
    QSize client;
    QRect available;
    Placement expected;
  };
  const QMargins frame = DesignFrame;
  const Row rows[] = {
      {"fits", {191, 108}, {539, 608}, {0, 0, 1280, 1024}, {{191, 108}, {539, 608}}},
      {"fits exactly", {0, 0}, {1272, 992}, {0, 0, 1280, 1024}, {{0, 0}, {1272, 992}}},
      {"beyond the right edge",
       {900, 108},
       {539, 608},
       {0, 0, 1280, 1024},
       {{733, 108}, {539, 608}}},
      {"beyond the bottom", {137, 64}, {853, 859}, {0, 0, 1280, 800}, {{137, 0}, {853, 768}}},
      {"under a panel at the top",
       {191, 10},
       {539, 608},
       {0, 40, 1280, 984},
       {{191, 40}, {539, 608}}},
      {"twice the scale", {191, 108}, {539, 608}, {0, 0, 640, 512}, {{93, 0}, {539, 480}}},
      {"picture at twice the scale", {137, 64}, {853, 859}, {0, 0, 640, 512}, {{0, 0}, {632, 480}}},
      {"second screen", {191, 108}, {539, 608}, {1280, 0, 1024, 768}, {{1280, 108}, {539, 608}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Placement placement = PlaceInside(row.designed, row.client, frame, row.available);
    EXPECT_EQ(placement.Position, row.expected.Position);
    EXPECT_EQ(placement.Client, row.expected.Client);
  }
}

TEST(Placement, ControlsKeptInsideASmallerWindow) {
  struct Row {
    const char* name;
    QRect designed;
    QSize client;
    QRect expected;
  };
  const Row rows[] = {
      {"picture's Close at the design size", {776, 833, 75, 25}, {853, 859}, {776, 833, 75, 25}},
      {"picture's Close in a larger window", {776, 833, 75, 25}, {1000, 900}, {776, 833, 75, 25}},
      {"picture's Close in a smaller window", {776, 833, 75, 25}, {632, 480}, {555, 454, 75, 25}},
      {"graph's Close in a narrower window", {768, 8, 75, 25}, {632, 480}, {555, 8, 75, 25}},
      {"a window smaller than the control", {768, 8, 75, 25}, {50, 20}, {0, 0, 75, 25}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(KeptInside(row.designed, row.client), row.expected) << row.name;
}

// Every window and its Close or Calculate button inside the screen at the test's scale.
TEST(Placement, WindowsInsideTheScreen) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  Window main(Russian);
  TForm2 picture(*main.state, main.form, main.dialogs);
  TForm3 graph(*main.state, main.form, main.dialogs);
  FrontierWindow frontier(*main.state, main.form, main.dialogs);
  BestRectangleWindow best(*main.state, main.form, main.dialogs);
  main.dialogs.YesNoAnswers.push_back(false);  // the picture window asks on showing
  main.Click("Button1");                       // the frontier and the best rectangle need a run
  struct Row {
    const char* name;
    QWidget* window;
    const char* button;
    QPoint designed;  // where the window goes when the screen has room for it
  };
  const Row rows[] = {
      {"main window", &main.form, "Button1", {191, 108}},
      {"picture window", &picture, "BitBtn1", {137, 64}},
      {"graph window", &graph, "BitBtn1", {138, 59}},
      {"frontier window", &frontier, "BitBtn1", {137, 64}},
      {"best rectangle window", &best, "BitBtn1", {160, 80}},
  };
  const bool room = available.width() >= 1280 && available.height() >= 1024;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(row.window));
    const QRect outer(row.window->pos(), row.window->size().grownBy(DesignFrame));
    EXPECT_TRUE(available.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    if (room) {
      EXPECT_EQ(row.window->pos(), row.designed);
    }
    auto* button = row.window->findChild<QPushButton*>(row.button);
    ASSERT_NE(button, nullptr);
    // The button is on the window, or the window scrolls to it.
    const QRect shown = row.window->rect();
    if (!shown.contains(QRect(button->mapTo(row.window, QPoint(0, 0)), button->size()))) {
      const auto bars = row.window->findChildren<QScrollBar*>();
      ASSERT_FALSE(bars.isEmpty());
      for (QScrollBar* bar : bars)
        if (bar->isVisible()) bar->setValue(bar->maximum());
    }
    EXPECT_TRUE(shown.contains(QRect(button->mapTo(row.window, QPoint(0, 0)), button->size())));
    row.window->hide();
  }
}

}  // namespace
}  // namespace rectfit::testing
