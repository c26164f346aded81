// The program never stops on an error: the main window with its picture and graph windows
// wired as the program wires them. Every handler's error shows once in the error box, the
// windows stay open and usable, and the next good action works.
#include <gtest/gtest.h>

#include <fstream>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include "drawing.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

const std::string Data = RECTFIT_TEST_DATA;

/// The three windows on one state and one set of dialogs. Draw and Graph show their window and
/// let its activation run; the window then stays open until its Close button is clicked.
class Program {
 public:
  Program() {
    main.form.ShowPicture = [this] { ShowAndActivate(picture); };
    main.form.ShowGraph = [this] { ShowAndActivate(graph); };
  }

  Window main{Russian};
  TForm2 picture{*main.state, main.form, main.dialogs};
  TForm3 graph{*main.state, main.form, main.dialogs};

 private:
  static void ShowAndActivate(QDialog& window) {
    window.show();
    // The activation is queued once the window is up; this runs it.
    QTest::qWait(0);
    QCoreApplication::processEvents();
  }
};

using ProgramStep = std::function<void(Program&)>;

ProgramStep OnMain(Step step) {
  return [step](Program& p) { step(p.main); };
}

/// Draw, answering the question about the moves with No.
const ProgramStep ClickDraw = [](Program& p) {
  p.main.dialogs.YesNoAnswers.push_back(false);
  p.main.Click("Button3");
};
const ProgramStep ClickGraph = [](Program& p) { p.main.Click("Button6"); };

QImage Shown(const QDialog& window) {
  return window.findChild<QLabel*>("Image1")->pixmap().toImage();
}

/// The drawing window is open and shows a white image or a drawing; its Close button closes it.
ProgramStep ExpectOpenAndClose(QDialog& (*window)(Program&), bool white) {
  return [=](Program& p) {
    QDialog& shown = window(p);
    EXPECT_TRUE(shown.isVisible()) << shown.objectName().toStdString();
    EXPECT_EQ(AllWhite(Shown(shown)), white) << shown.objectName().toStdString();
    QTest::mouseClick(shown.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    EXPECT_FALSE(shown.isVisible()) << shown.objectName().toStdString();
  };
}

/// The drawing window closed itself after its error, leaving nothing blank to look at or save.
ProgramStep ExpectClosed(QDialog& (*window)(Program&)) {
  return [=](Program& p) {
    EXPECT_FALSE(window(p).isVisible()) << window(p).objectName().toStdString();
  };
}

QDialog& PictureWindow(Program& p) {
  return p.picture;
}
QDialog& GraphWindow(Program& p) {
  return p.graph;
}

const std::string Question = "AskYesNo: Выводить промежуточный шаг?";

TEST(ProgramGoesOn, EveryHandlersErrorIsShownAndTheNextActionWorks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string missingFolder = dir.filePath("missing/pts").toStdString();
  const std::string folderAsFile = dir.path().toStdString();
  const std::string outsideHole = dir.filePath("outside.wkt").toStdString();
  std::ofstream(outsideHole) << "POLYGON ((0 0, 10 0, 10 8, 0 8, 0 0), (12 2, 15 2, 15 5, 12 5, "
                                "12 2))";
  struct Row {
    const char* name;
    std::vector<ProgramStep> steps;  // ends with the action that fails
    std::vector<std::string> log;    // what the dialogs showed
    std::vector<ProgramStep> mend;   // the person puts it right; then Calculate must work
    std::vector<std::string> mendLog;
  };
  const Row rows[] = {
      {"Calculate: a number of the file that does not read",
       {OnMain(ChooseFileMode), OnMain(ClickOpen(Data + "/decimal_comma.txt")),
        OnMain(ClickCalculate)},
       {"Open", "Error: Invalid numeric input."},
       {OnMain(ClickOpen(Data + "/diamond.txt")), OnMain(ClickCalculate),
        OnMain(ChooseEllipseMode)},
       {"Open"}},
      {"Calculate: a shape with a hole outside its shell, as rectfit-cli refuses it",
       {OnMain(ChooseFileMode), OnMain(ClickOpen(outsideHole)), OnMain(ClickCalculate)},
       {"Open", "Error: Invalid shape: a hole lies outside its shell at (12, 2)"},
       {OnMain(ClickOpen(Data + "/diamond.txt")), OnMain(ClickCalculate),
        OnMain(ChooseEllipseMode)},
       {"Open"}},
      {"Calculate: a folder as the contour file",
       {OnMain(ChooseFileMode), OnMain(ClickOpen(folderAsFile)), OnMain(ClickCalculate)},
       {"Open", "Error: File access denied."},
       {OnMain(ChooseEllipseMode)},
       {}},
      {"Calculate: more points than the contour holds",
       {OnMain(Type("Edit1", "3")), OnMain(Type("Edit3", "50000")), OnMain(ClickCalculate)},
       {"Error: Too many contour points (more than 100000)."},
       {OnMain(Type("Edit1", "5")), OnMain(Type("Edit3", "10000"))},
       {}},
      {"Calculate: more moves than the records hold",
       {OnMain(Type("Edit3", "10")), OnMain(Type("Edit4", "0,0001")), OnMain(Type("Edit5", "-1")),
        OnMain(ClickCalculate)},
       {"Error: Too many moves (more than 10000)."},
       {OnMain(Type("Edit3", "10000")), OnMain(Type("Edit4", "0,25")),
        OnMain(Type("Edit5", "0,1"))},
       {}},
      {"Calculate: a step of 0 never collapses the rectangle",
       {OnMain(Type("Edit3", "10")), OnMain(Type("Edit4", "0")), OnMain(ClickCalculate)},
       {"Error: Too many moves (more than 10000). The step must be above 0."},
       {OnMain(Type("Edit3", "10000")), OnMain(Type("Edit4", "0,25"))},
       {}},
      {"Calculate: a number beyond the double range",
       {OnMain(Type("Edit1", "1e400")), OnMain(ClickCalculate)},
       {"Error: Floating point overflow."},
       {OnMain(Type("Edit1", "5"))},
       {}},
      {"Save into a folder that does not exist",
       {OnMain(ClickCalculate), OnMain(ClickSave(missingFolder))},
       {"Save", "Error: Invalid filename."},
       {OnMain(ClickSave(dir.filePath("pts").toStdString()))},
       {"Save"}},
      {"Draw with a bad threshold",
       {OnMain(Type("Edit5", "x")), ClickDraw, ExpectClosed(PictureWindow)},
       {Question, "Error: 'x' is not a valid floating point value."},
       {OnMain(Type("Edit5", "0,1")), ClickDraw, ExpectOpenAndClose(PictureWindow, false)},
       {Question}},
      {"Draw with n = 0",
       {OnMain(Type("Edit3", "0")), ClickDraw, ExpectClosed(PictureWindow)},
       {Question, "Error: Floating point division by zero."},
       {OnMain(Type("Edit3", "10000")), ClickDraw, ExpectOpenAndClose(PictureWindow, false)},
       {Question}},
      {"Draw in file mode with a file that is gone",
       {OnMain(ChooseFileMode), OnMain(ClickOpen(dir.filePath("gone.txt").toStdString())),
        ClickDraw, ExpectClosed(PictureWindow)},
       {"Open", Question, "Error: File not found."},
       {OnMain(ClickOpen(Data + "/diamond.txt")), ClickDraw,
        ExpectOpenAndClose(PictureWindow, false), OnMain(ChooseEllipseMode)},
       {"Open", Question}},
      {"Graph with a bad step",
       {OnMain(Type("Edit4", "0;25")), ClickGraph, ExpectClosed(GraphWindow)},
       {"Error: '0;25' is not a valid floating point value."},
       {OnMain(Type("Edit4", "0,25")), ClickGraph, ExpectOpenAndClose(GraphWindow, false)},
       {}},
      {"Graph of a flat ellipse",
       {OnMain(Type("Edit2", "0")), ClickGraph, ExpectClosed(GraphWindow)},
       {"Error: Invalid floating point operation."},
       {OnMain(Type("Edit2", "3")), ClickGraph, ExpectOpenAndClose(GraphWindow, false)},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Program p;
    for (const ProgramStep& step : row.steps)
      step(p);
    EXPECT_EQ(p.main.dialogs.DesignLog(), row.log);
    EXPECT_TRUE(p.main.form.isVisible());

    p.main.dialogs.Log.clear();
    for (const ProgramStep& step : row.mend)
      step(p);
    OnMain(ClickCalculate)(p);
    EXPECT_EQ(p.main.dialogs.Log, row.mendLog);
    EXPECT_EQ(p.main.Text("Edit6"), "0,0966033375332495");
    EXPECT_EQ(p.main.Text("Edit8"), "8");
  }
}

}  // namespace
}  // namespace rectfit::testing
