// The three windows wired as the program wires them: Draw and Graph show the real picture and
// graph windows modally, on the shared state, while the main window keeps Calculate's results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>

#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "tempfolder.h"
#include "windowtesting.h"

namespace rectfit {
namespace {

using testing::Russian;
using testing::TempFolder;
using testing::Window;

/// The program's windows on one state: the main window, then the picture and the graph window.
struct Program {
  Program()
      : form2(*main.state, main.form, main.dialogs), form3(*main.state, main.form, main.dialogs) {
    main.form.ShowPicture = [this] {
      shown = ShowModally(form2, [this] { return form2.Bitmap().Image(); });
    };
    main.form.ShowGraph = [this] {
      shown = ShowModally(form3, [this] { return form3.Bitmap().Image(); });
    };
  }

  /// Shows a window modally as Draw and Graph do, and closes it once its activation has run;
  /// returns the picture it showed.
  static QImage ShowModally(QDialog& window, const std::function<QImage()>& picture) {
    QTimer closer;
    int ticks = 0;
    QImage seen;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      // The activation is queued when the window shows; a few turns of the loop are enough.
      if (++ticks < 5) return;
      seen = picture();
      window.close();
    });
    closer.start(10);
    window.exec();
    return seen;
  }

  Window main{Russian};
  TForm2 form2;
  TForm3 form3;
  QImage shown;  // what the last window showed before it was closed
};

bool HasColour(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
  }
  return false;
}

TEST(Program, DrawReplaysWithoutTouchingCalculatesResults) {
  Program p;
  p.main.Click("Button1");
  ASSERT_EQ(p.main.Text("Edit8"), "8");
  const int calculateSteps = p.main.state->StepCount;

  p.main.Type("Edit4", "0,5");  // changed, not calculated
  p.main.dialogs.YesNoAnswers.push_back(true);
  p.main.Click("Button3");
  EXPECT_EQ(p.main.dialogs.Log, std::vector<std::string>{"AskYesNo: Выводить промежуточный шаг?"});
  EXPECT_EQ(p.main.state->StepCount, calculateSteps);
  EXPECT_NE(p.main.state->ReplayStepCount, calculateSteps);
  EXPECT_EQ(p.main.state->DrawSteps, 1);
  EXPECT_EQ(p.main.Text("Edit8"), "8");
  EXPECT_EQ(p.main.state->Step, 0.5);
  // The drawing was there while the window was up, with the moves; closing blanks it.
  EXPECT_TRUE(HasColour(p.shown, qRgb(255, 0, 0)));
  EXPECT_TRUE(HasColour(p.shown, qRgb(0, 0, 255)));
  EXPECT_FALSE(HasColour(p.form2.Bitmap().Image(), qRgb(255, 0, 0)));

  p.main.dialogs.YesNoAnswers.push_back(false);
  p.main.Click("Button3");
  EXPECT_EQ(p.main.dialogs.Log.size(), 2u) << "every showing asks again";
  EXPECT_EQ(p.main.state->DrawSteps, 0);
  EXPECT_TRUE(HasColour(p.shown, qRgb(255, 0, 0)));
  EXPECT_FALSE(HasColour(p.shown, qRgb(0, 0, 255)));
}

TEST(Program, FileModeCalculateThenDrawKeepsTheSourceAndRecordsTheShifts) {
  TempFolder folder;
  // The diamond moved by (-1.5, -0.5): the picture's read shifts it back onto the axes.
  const std::string file =
      folder.Write("shifted.txt",
                   "-1.5 0.5\r\n-1.25 0.75\r\n-1 1\r\n-0.75 1.25\r\n-0.5 1.5\r\n"
                   "-0.25 1.25\r\n0 1\r\n0.25 0.75\r\n0.5 0.5\r\n0.25 0.25\r\n"
                   "0 0\r\n-0.25 -0.25\r\n-0.5 -0.5\r\n-0.75 -0.25\r\n-1 0\r\n"
                   "-1.25 0.25\r\n-1.5 0.5\r\n");
  Program p;
  p.main.Click("RadioButton2");
  p.main.dialogs.OpenAnswers.push_back(file);
  p.main.Click("Button5");
  p.main.Type("Edit5", "0,12");
  p.main.Click("Button1");
  ASSERT_EQ(p.main.Text("Edit6"), "0,6875");
  ASSERT_EQ(p.main.state->StepCount, 6);

  p.main.Type("Edit5", "0,3");
  p.main.dialogs.YesNoAnswers.push_back(false);
  p.main.Click("Button3");
  EXPECT_EQ(p.main.state->SourceKind, ContourKind::Points);
  EXPECT_EQ(p.main.state->ReplaySourceKind, ContourKind::Points);
  EXPECT_EQ(p.main.state->StepCount, 6);
  EXPECT_EQ(p.main.state->ReplayStepCount, 3);
  EXPECT_EQ(p.main.state->ContourShiftX, -1.5);
  EXPECT_EQ(p.main.state->ContourShiftY, -0.5);
  EXPECT_EQ(p.main.Text("Edit6"), "0,6875");
}

TEST(Program, SaveAfterGraphWritesTheContour) {
  TempFolder folder;
  Program p;
  p.main.Click("Button1");
  p.main.Click("Button6");
  EXPECT_EQ(p.main.state->ReplayStepCount, 9);
  EXPECT_TRUE(p.main.dialogs.Log.empty()) << "the graph asks nothing";

  p.main.dialogs.SaveAnswers.push_back(folder.File("after-graph"));
  p.main.Click("Button4");
  std::ifstream saved(folder.File("after-graph.txt"), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(saved), {}};
  EXPECT_EQ(bytes.substr(0, 18), " -5.0000  0.0000\r\n");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 20000);
}

TEST(Program, WindowErrorsShowInTheErrorBoxAndTheProgramGoesOn) {
  Program p;
  p.main.Type("Edit1", "a");
  p.main.dialogs.YesNoAnswers.push_back(true);
  p.main.Click("Button3");
  p.main.Click("Button6");
  EXPECT_EQ(p.main.dialogs.Log,
            (std::vector<std::string>{"AskYesNo: Выводить промежуточный шаг?",
                                      "Error: 'a' is not a valid floating point value.",
                                      "Error: 'a' is not a valid floating point value."}));
  EXPECT_FALSE(HasColour(p.form3.Bitmap().Image(), qRgb(0, 0, 0)));

  p.main.Type("Edit1", "5");
  p.main.Click("Button1");
  EXPECT_EQ(p.main.Text("Edit8"), "8");
  p.main.Click("Button6");
  EXPECT_TRUE(HasColour(p.form3.Bitmap().Image(), qRgb(255, 0, 0)));
  EXPECT_TRUE(HasColour(p.form3.Bitmap().Image(), qRgb(0, 0, 255)));
}

}  // namespace
}  // namespace rectfit
