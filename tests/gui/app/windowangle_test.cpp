// The window's runs at an angle against rectfit-cli's --angle: the figures, the details and the
// best orientation offered as the angle to run at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "clirun.h"
#include "core/realformat.h"
#include "picture/picturewindow.h"
#include "tempfolder.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

// A void function because ASSERT_TRUE returns from where it stands: a failed wait is recorded and
// leaves this helper, while the calling test goes on. The tests send their shortcuts by key
// clicks, which need the window active first.
void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

/// Opens the angle dialog with Ctrl+T and types `text` over its value, then Return (or Escape
/// with `cancel`). Returns the text the dialog offered.
QString TypeAngle(Window& w, const QString& text, bool cancel = false) {
  // The offscreen screen gives the focus back to no window when a dialog closes.
  w.form.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w.form));
  QString offered;
  // Queued before the shortcut is sent: the modal dialog runs its own event loop inside the key
  // click below, and this call fires in that loop. Queued after it, nothing would type into the
  // dialog and the click would not return.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog->objectName() != "AngleDialog") {
      ADD_FAILURE() << "no angle dialog";
      // A wrong dialog is closed too, or its event loop would keep the test waiting.
      if (dialog != nullptr) dialog->close();
      return;
    }
    auto* edit = dialog->findChild<QLineEdit*>();
    offered = edit->text();
    // Selecting everything first makes the typed text replace the offered angle instead of being
    // added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, cancel ? Qt::Key_Escape : Qt::Key_Return);
  });
  QTest::keyClick(&w.form, Qt::Key_T, Qt::ControlModifier);
  return offered;
}

/// The three results as rectfit-cli's plain output begins.
std::string ResultLines(Window& w) {
  // Labels, order and line ends must match the command line's text exactly, since the tests
  // compare this with its output cut off just before the word "Точная".
  return "Ошибка 1-го рода: " + w.Text("Edit6") + "\nОшибка 2-го рода: " + w.Text("Edit7") +
         "\nКоличество шагов: " + w.Text("Edit8") + "\n";
}

TEST(WindowAngle, CalculateAtTheTypedAngleGivesRectfitClisFigures) {
  const std::string star = RECTFIT_TEST_DATA "/../../docs/contours/star.txt";
  struct Row {
    const char* name;
    const char* typed;
    bool file;
    std::vector<std::string> cli;
  };
  // The window takes 12.5 with a point, while the command line under ru_RU is given 12,5. The 360
  // row passes no --angle at all, so a full turn has to give the very figures of the upright run.
  const Row rows[] = {
      {"the ellipse at 30 degrees", "30", false, {"--angle", "30"}},
      {"the ellipse with a point for the comma", "12.5", false, {"--angle", "12,5"}},
      {"a negative angle of a file", "-20", true, {"--file", star, "--angle", "-20"}},
      {"a whole turn is the contour's own frame", "360", false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    ShowActive(w.form);
    if (row.file) w.form.StartWithFile(star);
    // A window that has not yet run at an angle offers 0, also after a file was loaded.
    EXPECT_EQ(TypeAngle(w, row.typed), "0");
    std::vector<std::string> args = {"--locale", "ru_RU"};
    args.insert(args.end(), row.cli.begin(), row.cli.end());
    const CliRun cli = RunWith(args);
    ASSERT_EQ(cli.code, 0) << cli.err;
    EXPECT_EQ(ResultLines(w), cli.out.substr(0, cli.out.find("Точная")));
    EXPECT_TRUE(w.dialogs.Log.empty());
  }
}

// The shell ends at x = 10 and the second ring starts at (12, 2), the point the error names. The
// whole log is compared, so any further dialog, before or after the error, fails the test.
TEST(WindowAngle, AnInvalidShapeIsRefusedAtAnAngleAsInItsOwnFrame) {
  const TempFolder folder;
  const std::string outside = folder.Write(
      "outside.wkt", "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (12 2, 15 2, 15 5, 12 5, 12 2))");
  Window w(Russian);
  ShowActive(w.form);
  w.form.StartWithFile(outside);
  TypeAngle(w, "30");
  EXPECT_EQ(w.dialogs.Log, std::vector<std::string>{
                               "Error: Invalid shape: a hole lies outside its shell at (12, 2)"});
}

// A file that cannot be opened gives an empty array, so two missing files would compare equal. A
// caller has to check one side for being empty.
QByteArray Bytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WindowAngle, DrawDrawsTheTurnedRectanglesAsRectfitCliDoes) {
  const std::string star = RECTFIT_TEST_DATA "/../../docs/contours/star.txt";
  struct Row {
    const char* name;
    const char* typed;
    bool file;
    bool moves;
    std::vector<std::string> cli;
  };
  const Row rows[] = {
      {"the ellipse at 30 degrees", "30", false, false, {"--angle", "30"}},
      {"with the moves", "30", false, true, {"--angle", "30", "--moves"}},
      {"a file at -20 degrees", "-20", true, true, {"--file", star, "--angle", "-20", "--moves"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    Window w(Russian);
    ShowActive(w.form);
    if (row.file) w.form.StartWithFile(star);
    TypeAngle(w, row.typed);
    TForm2 picture(*w.state, w.form, w.dialogs);
    // The answer about the moves is queued before the picture is shown, and it pairs with --moves
    // in the row's command line.
    w.dialogs.YesNoAnswers = {row.moves};
    ShowActive(picture);
    // Lets the events that showing the window has queued run before the picture is saved.
    QTest::qWait(0);
    w.dialogs.SaveImageAnswers.push_back(folder.File("window.png"));
    QTest::keyClick(&picture, Qt::Key_S, Qt::ControlModifier);
    std::vector<std::string> args = {"--locale", "ru_RU"};
    args.insert(args.end(), row.cli.begin(), row.cli.end());
    args.insert(args.end(), {"--picture", folder.File("cli.png")});
    const CliRun cli = RunWith(args);
    ASSERT_EQ(cli.code, 0) << cli.err;
    const QByteArray drawn = Bytes(folder.File("window.png"));
    // Without this, a save that failed on both sides would pass as equal pictures.
    EXPECT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn, Bytes(folder.File("cli.png")));
    // The upright frame's best rectangle is not drawn over the turned picture: it says why.
    bool drewOver = false;
    // A probe in place of the real drawing: it records that it was called and leaves the bitmap
    // alone.
    picture.DrawBest = [&drewOver](const State&, const Viewport&, DrawingSurface&) {
      drewOver = true;
    };
    // Counted beforehand, so that just the message ShowBest adds is judged, whatever was logged
    // earlier.
    const std::size_t messages = w.dialogs.Messages().size();
    picture.ShowBest();
    EXPECT_FALSE(drewOver);
    ASSERT_EQ(w.dialogs.Messages().size(), messages + 1);
    EXPECT_NE(w.dialogs.Messages().back().find("Ctrl+O"), std::string::npos);
    picture.close();
  }
}

TEST(WindowAngle, TheDialogOffersTheAngleAndRefusesWhatIsNoNumber) {
  Window w(Russian);
  ShowActive(w.form);
  TypeAngle(w, "30");
  const std::string atThirty = ResultLines(w);
  // The offered text is the angle in force before typing, so this returns 30. The next call
  // offering 30 again shows that the refused "abc" was not kept.
  EXPECT_EQ(TypeAngle(w, "abc"), "30");
  ASSERT_EQ(w.dialogs.Errors().size(), 1U);
  EXPECT_EQ(w.dialogs.Errors()[0], "'abc' is not a valid floating point value.");
  EXPECT_EQ(w.form.RunAngle(), 30);
  EXPECT_EQ(TypeAngle(w, "45", true), "30") << "Escape keeps the angle";
  EXPECT_EQ(w.form.RunAngle(), 30);
  EXPECT_EQ(ResultLines(w), atThirty);
  // Going back to 0 must restore the upright figures, compared with a run that has no --angle.
  TypeAngle(w, "0");
  const CliRun upright = RunWith({"--locale", "ru_RU"});
  EXPECT_EQ(ResultLines(w), upright.out.substr(0, upright.out.find("Точная")));
}

TEST(WindowAngle, TheDetailsGiveTheAngleAndTheCornersInTheInputsCoordinates) {
  Window w(Russian);
  ShowActive(w.form);
  TypeAngle(w, "30");
  ShowActive(w.form);
  QTest::keyClick(&w.form, Qt::Key_I, Qt::ControlModifier);
  ASSERT_EQ(w.dialogs.Messages().size(), 1U);
  const CliRun cli = RunWith({"--locale", "ru_RU", "--angle", "30", "--json"});
  ASSERT_EQ(cli.code, 0) << cli.err;
  std::string corners;
  // The offset 12 lands on the inner bracket of the first pair. stod stops at the comma or bracket
  // after each number, and the loop ends at the outer closing bracket. For example, [[1.5, 2], [3,
  // 4]] becomes "(1,5; 2) (3; 4)".
  for (std::size_t at = cli.out.find("\"corners\": [[") + 12; cli.out[at] == '[';) {
    const std::size_t comma = cli.out.find(", ", at);
    const std::size_t end = cli.out.find(']', comma);
    corners += (corners.empty() ? "(" : " (") +
               FormatGeneral(std::stod(cli.out.substr(at + 1)), ",") + "; " +
               FormatGeneral(std::stod(cli.out.substr(comma + 2)), ",") + ")";
    at = end + 1;
    if (cli.out.compare(at, 2, ", ") == 0) at += 2;
  }
  const std::string shown = w.dialogs.Messages()[0];
  EXPECT_NE(shown.find("\nУгол: 30°\nВершины: " + corners + "\n"), std::string::npos) << shown;
  // The corners are already in the input's coordinates, so no separate line may repeat them.
  EXPECT_EQ(shown.find("В координатах файла"), std::string::npos) << shown;
}

TEST(WindowAngle, TheBestOrientationIsOfferedAsTheAngleToRunAt) {
  for (const bool accepted : {false, true}) {
    SCOPED_TRACE(accepted ? "accepted" : "declined");
    Window w(Russian);
    ShowActive(w.form);
    w.Click("Button1");
    const std::string upright = ResultLines(w);
    w.dialogs.YesNoAnswers = {accepted};
    QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(w.dialogs.Questions().size(), 1U);
    EXPECT_TRUE(w.dialogs.Questions()[0].ends_with("\n\nСчитать под этим углом?"));
    const CliRun best =
        RunWith({"--locale", "ru_RU", "--optimum", "--orientation", "best", "--json"});
    ASSERT_EQ(best.code, 0) << best.err;
    // The search starts at "orientation" to pass over any earlier "angle" key; 9 is the length of
    // the key with its quotes, colon and space.
    const std::size_t at = best.out.find("\"angle\": ", best.out.find("\"orientation\"")) + 9;
    const std::string angle = FormatGeneral(std::stod(best.out.substr(at)), ",");
    if (!accepted) {
      EXPECT_EQ(w.form.RunAngle(), 0);
      EXPECT_EQ(ResultLines(w), upright);
      continue;
    }
    // Both angles go through the same formatting, so they are compared as shown and not to the
    // last bit.
    EXPECT_EQ(FormatGeneral(w.form.RunAngle(), ","), angle);
    const CliRun cli = RunWith({"--locale", "ru_RU", "--angle", angle});
    EXPECT_EQ(ResultLines(w), cli.out.substr(0, cli.out.find("Точная")));
    // Searched again at the angle found, the contour is the same: so is its best orientation.
    // The question's dialog gave the focus back to no window; the shortcut needs the form's.
    ShowActive(w.form);
    // Declined this time, so the second search does not start another run.
    w.dialogs.YesNoAnswers = {false};
    QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(w.dialogs.Questions().size(), 2U);
    // The angle is counted from the input's own frame: a search relative to the current run would
    // report 0 here instead of the same angle.
    EXPECT_TRUE(w.dialogs.Questions()[1].starts_with("Лучшая ориентация: " + angle + "°"))
        << w.dialogs.Questions()[1];
  }
}

}  // namespace
}  // namespace rectfit::testing
