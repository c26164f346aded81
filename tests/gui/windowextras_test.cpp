// What the windows offer beyond their design, and how they behave at any scale: the start focus,
// drawings that scroll, Cancel during a drawing, the file given to the program, and each further
// action's output against rectfit-cli's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/bestwindow.h"
#include "app/frontierwindow.h"
#include "clirun.h"
#include "core/realformat.h"
#include "core/version.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "tempfolder.h"
#include "ui/translations.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

QByteArray Bytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

/// rectfit-cli's bytes for `args` (under the Russian locale), written to `file` in `folder`.
QByteArray CliBytes(const TempFolder& folder, std::vector<std::string> args,
                    const std::string& file) {
  args.insert(args.begin(), {"--locale", "ru_RU"});
  args.push_back(folder.File(file));
  const CliRun cli = RunWith(args);
  EXPECT_EQ(cli.code, 0) << cli.err;
  return Bytes(folder.File(file));
}

TEST(StartFocus, TheMainWindowStartsOnEllipseWithItsFrameAndEnterKeepsItRunning) {
  for (const QLocale& locale : {Russian, English}) {
    SCOPED_TRACE(locale.name().toStdString());
    const Translations translations(locale);
    Window w(locale);
    ShowActive(w.form);
    QWidget& ellipse = w.Find("RadioButton1");
    EXPECT_EQ(QApplication::focusWidget(), &ellipse);
    EXPECT_EQ(w.Find<QRadioButton>("RadioButton1").text(),
              locale == Russian ? "Эллипс" : "Ellipse");
    // The frame is drawn: the button looks different once the window forgets the keyboard.
    const QImage framed = ellipse.grab().toImage();
    w.form.setAttribute(Qt::WA_KeyboardFocusChange, false);
    EXPECT_NE(framed, ellipse.grab().toImage());
    w.form.setAttribute(Qt::WA_KeyboardFocusChange, true);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
      QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(w.form.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &ellipse);
    EXPECT_TRUE(w.dialogs.Log.empty());
  }
}

TEST(StartFocus, ADrawingWindowStartsOnCloseAndEnterClosesIt) {
  Window w(Russian);
  TForm2 picture(*w.state, w.form, w.dialogs);
  TForm3 graph(*w.state, w.form, w.dialogs);
  w.dialogs.YesNoAnswers = {false};
  for (QDialog* window : std::vector<QDialog*>{&picture, &graph}) {
    SCOPED_TRACE(window->objectName().toStdString());
    ShowActive(*window);
    QTest::qWait(0);  // the activation that draws
    QWidget* close = window->findChild<QPushButton*>("BitBtn1");
    EXPECT_EQ(QApplication::focusWidget(), close);
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
  }
}

TEST(StartFocus, AltCClosesBothDrawingWindows) {
  Window w(Russian);
  TForm2 picture(*w.state, w.form, w.dialogs);
  TForm3 graph(*w.state, w.form, w.dialogs);
  w.dialogs.YesNoAnswers = {false};
  for (QDialog* window : std::vector<QDialog*>{&graph, &picture}) {
    SCOPED_TRACE(window->objectName().toStdString());
    ShowActive(*window);
    QTest::qWait(0);
    QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
    // A button's mnemonic presses it visibly first.
    QTRY_VERIFY(!window->isVisible());
  }
}

struct Scrolled {
  QScrollBar* across;
  QScrollBar* down;
};

Scrolled BarsOf(const QScrollArea& view) {
  return {view.horizontalScrollBar(), view.verticalScrollBar()};
}

TEST(Scrolling, ADrawingWindowSmallerThanItsBitmapScrollsTheWholeOfIt) {
  struct Row {
    const char* name;
    bool picture;
    QSize bitmap;
  };
  const Row rows[] = {{"picture", true, {850, 850}}, {"graph", false, {851, 857}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    w.dialogs.YesNoAnswers = {false};
    std::unique_ptr<DrawingWindow> window;
    if (row.picture) {
      window = std::make_unique<TForm2>(*w.state, w.form, w.dialogs);
    } else {
      window = std::make_unique<TForm3>(*w.state, w.form, w.dialogs);
    }
    ShowActive(*window);
    QTRY_VERIFY(!w.dialogs.Log.empty() || !row.picture);
    QTest::qWait(20);
    // As a screen of 640 × 512 leaves it (1280 × 1024 at scale 2).
    window->resize(630, 478);
    QTest::qWait(0);
    const QScrollArea& view = window->View();
    const auto [across, down] = BarsOf(view);
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());
    const QWidget& shown = *view.viewport();
    EXPECT_EQ(across->maximum(), row.bitmap.width() - shown.width());
    EXPECT_EQ(down->maximum(), row.bitmap.height() - shown.height());

    // The wheel scrolls down; at the end of both bars the bitmap's lower right corner shows.
    QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_GT(down->value(), 0);
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    const QImage corner = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = window->Bitmap()
                                .Image()
                                .copy(QRect(QPoint(across->value(), down->value()), shown.size()))
                                .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(corner, expected);

    // Close stays in reach and covers neither bar.
    const QRect close = window->findChild<QPushButton*>("BitBtn1")->geometry();
    EXPECT_LE(close.right(), view.mapTo(window.get(), QPoint(shown.width(), 0)).x());
    EXPECT_LE(close.bottom(), view.mapTo(window.get(), QPoint(0, shown.height())).y());
    window->close();
  }
}

TEST(Scrolling, AtTheDesignSizeTheViewShowsNoBarAndThePanelAroundTheBitmap) {
  Window w(Russian);
  w.dialogs.YesNoAnswers = {false};
  TForm2 picture(*w.state, w.form, w.dialogs);
  ShowActive(picture);
  QTest::qWait(0);
  const auto [across, down] = BarsOf(picture.View());
  EXPECT_FALSE(across->isVisible());
  EXPECT_FALSE(down->isVisible());
  // Right of and below the 850 x 850 bitmap, inside the bevel, the window's own colour shows.
  const QImage shown = picture.grab().toImage();
  const QRgb panel = picture.palette().color(QPalette::Window).rgb();
  EXPECT_EQ(shown.pixel(851, 400), panel);
  EXPECT_EQ(shown.pixel(400, 855), panel);
  picture.close();
}

TEST(Scrolling, TheWheelScrollsAMainWindowSmallerThanTheDesign) {
  Window w(Russian);
  w.form.setMinimumSize(1, 1);
  w.form.resize(539, 300);
  QTest::qWait(0);
  QScrollBar* down = nullptr;
  for (QScrollBar* bar : w.form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
    if (bar->orientation() == Qt::Vertical) down = bar;
  }
  ASSERT_NE(down, nullptr);
  ASSERT_TRUE(down->isVisible());
  // A wheel over a control that takes none reaches the window (Qt passes on only the
  // platform's own events, so the window gets it here directly).
  QWheelEvent wheel(QPointF(200, 150), w.form.mapToGlobal(QPointF(200, 150)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w.form, &wheel);
  EXPECT_GT(down->value(), 0);
}

int CountNotWhite(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      count += image.pixel(x, y) != QColor(Qt::white).rgb() ? 1 : 0;
  }
  return count;
}

/// Presses the progress box's Cancel once it is up.
class Canceller {
 public:
  Canceller() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (progress == nullptr) return;
      timer_.stop();
      QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
      pressed = true;
    });
    timer_.start(20);
  }
  bool pressed = false;

 private:
  QTimer timer_;
};

/// A drawing window whose first drawing is quick and whose later ones wait until released, as
/// a long drawing does.
class SlowWindow : public DrawingWindow {
 public:
  SlowWindow(State& state, const FormInputs& form, Dialogs& dialogs, std::atomic<bool>& release)
      : DrawingWindow(state, form, dialogs, nullptr, "Close", QSize(60, 40), QRect(0, 0, 75, 25)),
        release_(release) {}

 protected:
  DrawingWork Draw() override {
    const bool slow = drawings_++ > 0;
    return {
        [slow, &release = release_](State&, const FormInputs&, Dialogs&, DrawingSurface& bitmap) {
          bitmap.SetPenColor(slow ? clBlue : clRed);
          bitmap.MoveTo(0, slow ? 10 : 20);
          bitmap.LineTo(60, slow ? 10 : 20);
          while (slow && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        {}};
  }

 private:
  std::atomic<bool>& release_;
  int drawings_ = 0;
};

TEST(CancelDuringDraw, TheWindowClosesAndKeepsWhatItShowedBefore) {
  std::atomic<bool> release = false;
  Window w(Russian);
  {
    SlowWindow window(*w.state, w.form, w.dialogs, release);
    window.FormActivate();
    const QImage before = window.Bitmap().Image();
    ASSERT_NE(before.pixel(30, 20), QColor(Qt::white).rgb()) << "the first drawing is there";
    Canceller canceller;
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(canceller.pressed, 10000);
    QTRY_VERIFY(!window.isVisible());
    EXPECT_EQ(window.Bitmap().Image(), before) << "nothing of the cancelled drawing";
    EXPECT_EQ(w.dialogs.Log, std::vector<std::string>{});
    release = true;
  }  // waits for the abandoned drawing
}

TEST(CancelDuringDraw, ThePictureWindowClosedByCancelIsBlank) {
  // Closing the picture window blanks it, whichever way it closes; a cancelled drawing closes it.
  Window w(Russian);
  TForm2 picture(*w.state, w.form, w.dialogs);
  w.dialogs.YesNoAnswers = {false};
  ShowActive(picture);
  QTRY_VERIFY(CountNotWhite(picture.Bitmap().Image()) > 0);
  picture.close();
  EXPECT_EQ(CountNotWhite(picture.Bitmap().Image()), 0);
}

TEST(FileArgument, CalculateGivesTheCliFiguresForTheFile) {
  const std::string file = RECTFIT_TEST_DATA "/shifted_square.txt";
  Window w(Russian);
  w.form.StartWithFile(file);
  ShowActive(w.form);
  EXPECT_TRUE(w.Find<QRadioButton>("RadioButton2").isChecked());
  EXPECT_EQ(QApplication::focusWidget(), &w.Find("RadioButton2"));
  EXPECT_TRUE(w.Shown("Edit9"));
  EXPECT_EQ(w.Text("Edit9"), file);
  EXPECT_TRUE(w.dialogs.Log.empty()) << "nothing is read before Calculate";
  w.Click("Button1");
  const CliRun cli = RunWith({"--locale", "ru_RU", "--file", file});
  ASSERT_EQ(cli.code, 0) << cli.err;
  EXPECT_EQ("Ошибка 1-го рода: " + w.Text("Edit6") + "\nОшибка 2-го рода: " + w.Text("Edit7") +
                "\nКоличество шагов: " + w.Text("Edit8") + "\n",
            cli.out.substr(0, cli.out.find("Точная")));
}

TEST(FileArgument, AMissingFileIsReportedWhenItIsRead) {
  const TempFolder folder;
  Window w(Russian);
  w.form.StartWithFile(folder.File("missing.txt"));
  EXPECT_TRUE(w.dialogs.Log.empty());
  w.Click("Button1");
  EXPECT_EQ(w.dialogs.DesignLog(), (std::vector<std::string>{"Error: File not found."}));
}

TEST(FurtherActions, RecordsAreSavedAsRectfitCliWritesThem) {
  struct Row {
    const char* name;
    std::string file;  // file mode when not empty
    std::vector<std::string> cli;
  };
  const Row rows[] = {
      {"the defaults", "", {}},
      {"a file shifted onto the axes",
       RECTFIT_TEST_DATA "/shifted_square.txt",
       {"--file", RECTFIT_TEST_DATA "/shifted_square.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    Window w(Russian);
    ShowActive(w.form);
    if (!row.file.empty()) w.form.StartWithFile(row.file);
    w.Click("Button1");
    w.dialogs.SaveTableAnswers.push_back(folder.File("records"));
    QTest::keyClick(&w.form, Qt::Key_R, Qt::ControlModifier);
    std::vector<std::string> args = row.cli;
    args.push_back("--records");
    EXPECT_EQ(Bytes(folder.File("records.csv")), CliBytes(folder, args, "cli.csv"));
  }
}

TEST(FurtherActions, BeforeCalculateThereIsNothingToShowOrSave) {
  Window w(Russian);
  int frontiers = 0;
  w.form.ShowFrontier = [&] { ++frontiers; };
  ShowActive(w.form);
  QTest::keyClick(&w.form, Qt::Key_R, Qt::ControlModifier);
  QTest::keyClick(&w.form, Qt::Key_I, Qt::ControlModifier);
  QTest::keyClick(&w.form, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(w.dialogs.Log, (std::vector<std::string>{
                               "Message: Результатов ещё нет: нажмите «Считать».",
                               "Message: Результатов ещё нет: нажмите «Считать».",
                               "Message: Результатов ещё нет: нажмите «Считать».",
                           }));
  EXPECT_EQ(frontiers, 0) << "no blank frontier window";
}

/// The box `name` of rectfit-cli's JSON line as the windows write a rectangle, with a comma.
std::string BoxText(const std::string& json, const std::string& name) {
  std::size_t at = json.find("\"" + name + "\": {");
  std::string text = "[";
  for (const char* field : {"xmin", "xmax", "ymin", "ymax"}) {
    at = json.find(std::string("\"") + field + "\": ", at) + std::strlen(field) + 4;
    text += FormatGeneral(std::stod(json.substr(at)), ",");
    text += std::string_view(field) == "xmax"   ? "] × ["
            : std::string_view(field) == "ymax" ? "]"
                                                : "; ";
  }
  return text;
}

/// The best rectangle's lines of the details box from rectfit-cli's --optimum JSON line: the
/// rectangle, then its exact errors and moves.
std::string BestLines(const std::string& json) {
  const std::string optimum = json.substr(json.find("\"optimum\": {"));
  const auto number = [&](const std::string& name, std::size_t from = 0) {
    const std::size_t at = optimum.find("\"" + name + "\": ", from) + name.size() + 4;
    return std::stod(optimum.substr(at));
  };
  const std::size_t moves = optimum.find("\"moves\": {");
  const int count = static_cast<int>(number("left", moves) + number("right", moves) +
                                     number("bottom", moves) + number("top", moves));
  // The greedy's own rectangle: its green hides the red, and the details say so.
  const bool greedys = BoxText(optimum, "rectangle") == BoxText(json, "rectangle");
  return BoxText(optimum, "rectangle") + "\nОшибка 1-го рода " +
         FormatGeneral(number("exact_type1"), ",") + ", 2-го рода " +
         FormatGeneral(number("exact_type2"), ",") + ", шагов " + std::to_string(count) + "." +
         (greedys ? " Это итоговый прямоугольник счёта: зелёный скрывает красный." : "");
}

/// The warnings' lines as the details box ends with them, one a line.
std::string WarningsAfter(const TForm1& form) {
  std::string text;
  for (const QString& line : form.WarningLines())
    text += '\n' + line.toStdString();
  return text;
}

TEST(FurtherActions, DetailsShowTheExactFiguresAndTheRectangleInBothCoordinates) {
  // The star of the documentation moved below and left of the axes, so that the reader shifts it.
  const TempFolder folder;
  std::ifstream star(RECTFIT_TEST_DATA "/../../docs/contours/star.txt");
  std::string shifted;
  for (double x = 0, y = 0; star >> x >> y;)
    shifted += std::to_string(x - 10) + ' ' + std::to_string(y - 20) + '\n';
  const std::string file = folder.Write("star.txt", shifted);

  Window w(Russian);
  ShowActive(w.form);
  w.form.StartWithFile(file);
  w.Click("Button1");
  QTest::keyClick(&w.form, Qt::Key_I, Qt::ControlModifier);
  ASSERT_EQ(w.dialogs.Messages().size(), 1U);

  const CliRun plain = RunWith({"--locale", "ru_RU", "--file", file});
  const CliRun json = RunWith({"--locale", "ru_RU", "--file", file, "--json"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  const auto after = [&](const std::string& label) {
    const std::size_t at = plain.out.find(label) + label.size();
    return plain.out.substr(at, plain.out.find('\n', at) - at);
  };
  EXPECT_EQ(
      w.dialogs.Messages()[0],
      "Ошибка 1-го рода: оценка " + after("Ошибка 1-го рода: ") + ", точно " +
          after("Точная ошибка 1-го рода: ") + "\nОшибка 2-го рода: оценка " +
          after("Ошибка 2-го рода: ") + ", точно " + after("Точная ошибка 2-го рода: ") +
          "\nКоличество шагов: " + after("Количество шагов: ") +
          "\nПрямоугольник: " + BoxText(json.out, "rectangle") + "\nВ координатах файла: " +
          BoxText(json.out, "input_rectangle") + "\nЛучший прямоугольник: " +
          BestLines(RunWith({"--locale", "ru_RU", "--file", file, "--optimum", "--json"}).out) +
          WarningsAfter(w.form));
}

TEST(FurtherActions, AboutNamesTheProgramItsVersionAndLicence) {
  Window w(English);
  ShowActive(w.form);
  QTest::keyClick(&w.form, Qt::Key_F1);
  ASSERT_EQ(w.dialogs.Messages().size(), 1U);
  const std::string about = w.dialogs.Messages()[0];
  EXPECT_EQ(about.substr(0, about.find('\n')), std::string(VersionText));
  EXPECT_NE(about.find("BSD-3-Clause"), std::string::npos);
}

TEST(FurtherActions, CtrlCInAFieldCopiesItsSelectionElseTheResults) {
  Window w(Russian);
  ShowActive(w.form);
  w.Click("Button1");
  QLineEdit& edit = w.Find<QLineEdit>("Edit4");
  edit.setFocus();
  edit.deselect();
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), w.form.ResultsText());
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "0,25");
  w.Type("Edit4", "");
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), w.form.ResultsText()) << "an empty field";
}

TEST(FurtherActions, TheBestRectangleIsDrawnAsRectfitCliDrawsIt) {
  struct Row {
    const char* name;
    std::vector<std::string> inputs;  // typed into the main window, as name and text pairs
    std::vector<std::string> cli;
  };
  const Row rows[] = {
      {"the defaults", {}, {}},
      {"a finer step", {"Edit4", "0,1", "Edit5", "0,05"}, {"--step", "0,1", "--threshold", "0,05"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempFolder folder;
    Window w(Russian);
    for (std::size_t i = 0; i + 1 < row.inputs.size(); i += 2)
      w.Type(row.inputs[i].c_str(), QString::fromStdString(row.inputs[i + 1]));
    TForm2 picture(*w.state, w.form, w.dialogs);
    picture.DrawBest = [&w](const State& run, const Viewport& view, DrawingSurface& bitmap) {
      DrawBestRectangle(run, StudiedShapeOf(run, w.form.Details()), view, bitmap);
    };
    w.dialogs.YesNoAnswers = {false};
    ShowActive(picture);
    QTest::qWait(0);
    QTest::keyClick(&picture, Qt::Key_B, Qt::ControlModifier);
    w.dialogs.SaveImageAnswers.push_back(folder.File("best.png"));
    QTest::keyClick(&picture, Qt::Key_S, Qt::ControlModifier);
    std::vector<std::string> args = row.cli;
    args.insert(args.end(), {"--optimum", "--picture"});
    EXPECT_EQ(Bytes(folder.File("best.png")), CliBytes(folder, args, "cli.png"));
    picture.close();
  }
}

TEST(FurtherActions, TheFrontierPlotIsTheOneRectfitCliDraws) {
  const TempFolder folder;
  Window w(Russian);
  ShowActive(w.form);
  w.Click("Button1");
  FrontierWindow frontier(*w.state, w.form, w.dialogs);
  ShowActive(frontier);
  QTRY_VERIFY(frontier.Bitmap().Image().size() == QSize(850, 600));
  QTest::qWait(0);
  w.dialogs.SaveImageAnswers.push_back(folder.File("frontier.png"));
  QTest::keyClick(&frontier, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Bytes(folder.File("frontier.png")), CliBytes(folder, {"--frontier-plot"}, "cli.png"));
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&frontier, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            frontier.Bitmap().Image().convertToFormat(QImage::Format_RGB32));
  frontier.close();
}

TEST(FurtherActions, ALatticeTooFineNamesTheWindowsStepFieldInItsLanguage) {
  // A square runs no move at any step, so its lattice may be far too fine for the memory. The
  // message once named rectfit-cli's --optimum-step, which the window does not have.
  struct Row {
    const char* Name;
    QLocale Locale;
    QString Step;
    std::string Hint;
  };
  const Row rows[] = {
      {"Russian", Russian, "0,00000001", "; выберите шаг крупнее в поле «Шаг»"},
      {"English", English, "0.00000001", "; choose a coarser step in the field “Step”"},
  };
  const TempFolder folder;
  const std::string square = folder.Write("square.txt", "0 0\n1 0\n1 1\n0 1\n0 0\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const Translations translations(row.Locale);
    Window w(row.Locale);
    w.form.StartWithFile(square);
    w.Type("Edit4", row.Step);
    ShowActive(w.form);
    w.Click("Button1");
    ASSERT_TRUE(w.dialogs.Errors().empty());
    FrontierWindow frontier(*w.state, w.form, w.dialogs);
    // The window whose drawing failed closes after its error.
    frontier.show();
    QTRY_VERIFY(!w.dialogs.Errors().empty());
    const std::string error = w.dialogs.Errors().front();
    EXPECT_TRUE(error.starts_with("Lattice too large")) << error;
    EXPECT_TRUE(error.ends_with(row.Hint)) << error;
    EXPECT_EQ(error.find("--"), std::string::npos) << error;
    frontier.close();
  }
}

// The best rectangle's window has the picture window's Close, Ctrl+S and Ctrl+C, and writes
// the figures of the rectangle it draws, as rectfit-cli's --optimum gives them.
TEST(FurtherActions, TheBestRectangleWindowClosesSavesCopiesAndGivesItsFigures) {
  const TempFolder folder;
  Window w(Russian);
  w.Click("Button1");
  BestRectangleWindow best(*w.state, w.form, w.dialogs);
  ShowActive(best);
  QTRY_VERIFY(!best.FiguresText().isEmpty());
  EXPECT_EQ(best.FiguresText().toStdString(),
            "Ошибка 1-го рода 0,0914445875246175, 2-го рода 0,0938704802501741, шагов 7.");
  w.dialogs.SaveImageAnswers.push_back(folder.File("best.png"));
  QTest::keyClick(&best, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Bytes(folder.File("best.png")),
            CliBytes(folder, {"--optimum", "--picture"}, "cli.png"));
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&best, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            best.Bitmap().Image().convertToFormat(QImage::Format_RGB32));
  QTest::mouseClick(best.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
  EXPECT_FALSE(best.isVisible());
  EXPECT_TRUE(w.dialogs.Errors().empty());
}

// Where the best rectangle is the greedy's own, its green hides the red: the window says so.
TEST(FurtherActions, TheBestRectangleWindowSaysWhenItIsTheGreedysOwn) {
  const TempFolder folder;
  const std::string square = folder.Write("square.txt", "0 0\n4 0\n4 3\n0 3\n0 0\n");
  Window w(Russian);
  w.form.StartWithFile(square);
  w.Click("Button1");
  BestRectangleWindow best(*w.state, w.form, w.dialogs);
  ShowActive(best);
  QTRY_VERIFY(!best.FiguresText().isEmpty());
  EXPECT_TRUE(
      best.FiguresText().endsWith("Это итоговый прямоугольник счёта: зелёный скрывает красный."))
      << best.FiguresText().toStdString();
  best.close();
}

// The best orientation of the last Calculate, as rectfit-cli's --orientation best finds it: the
// angle, the exact errors in that frame and the corners in the contour's coordinates.
TEST(FurtherActions, TheBestOrientationIsTheOneRectfitCliFinds) {
  Window w(Russian);
  ShowActive(w.form);
  w.Click("Button1");
  w.dialogs.YesNoAnswers = {false};
  QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(w.dialogs.Questions().size(), 1U);
  const CliRun cli = RunWith({"--locale", "ru_RU", "--optimum", "--orientation", "best", "--json"});
  ASSERT_EQ(cli.code, 0) << cli.err;
  const auto number = [&](const std::string& after, const std::string& name) {
    const std::size_t from = cli.out.find(after);
    const std::size_t at = cli.out.find("\"" + name + "\": ", from) + name.size() + 4;
    return FormatGeneral(std::stod(cli.out.substr(at)), ",");
  };
  const std::string shown = w.dialogs.Questions()[0];
  EXPECT_TRUE(shown.starts_with("Лучшая ориентация: " + number("\"orientation\"", "angle") +
                                "° (углов: 252)\nОшибка 1-го рода " +
                                number("\"optimum\"", "exact_type1") + ", 2-го рода " +
                                number("\"optimum\"", "exact_type2")))
      << shown;
  const std::size_t corners = cli.out.find("\"corners\": [[", cli.out.find("\"optimum\"")) + 13;
  EXPECT_NE(
      shown.find("Вершины: (" + FormatGeneral(std::stod(cli.out.substr(corners)), ",") + "; "),
      std::string::npos)
      << shown;
}

// The best rectangle at all of the last Calculate, as rectfit-cli --best finds it: the same
// figures within the tolerance, the rectangle in the contour's coordinates.
TEST(FurtherActions, TheBestAtAllIsTheOneRectfitCliFinds) {
  // An L moved off the axes: the window shows the rectangle in the file's coordinates.
  const TempFolder folder;
  const std::string l = folder.Write("l.txt", "10 20\n14 20\n14 21\n11 21\n11 23\n10 23\n10 20\n");
  Window w(Russian);
  w.form.StartWithFile(l);
  ShowActive(w.form);
  w.Click("Button1");
  QTest::keyClick(&w.form, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(w.dialogs.Messages().size(), 1U);
  const CliRun cli = RunWith({"--locale", "C", "--best", "--json", l});
  ASSERT_EQ(cli.code, 0) << cli.err;
  const std::size_t best = cli.out.find("\"best\"");
  const auto figure = [&](const std::string& name) {
    return std::stod(cli.out.substr(cli.out.find("\"" + name + "\": ", best) + name.size() + 4));
  };
  const std::string shown = w.dialogs.Messages()[0];
  // The window writes decimal commas: read its numbers back.
  const auto after = [&](const std::string& text) {
    std::string tail = shown.substr(shown.find(text) + text.size());
    std::replace(tail.begin(), tail.end(), ',', '.');
    return std::stod(tail);
  };
  ASSERT_TRUE(shown.starts_with("Лучший прямоугольник вообще: [")) << shown;
  EXPECT_NEAR(after("вообще: ["), 10, 1e-6) << shown;
  EXPECT_NEAR(figure("xmin"), 10, 1e-6) << cli.out;
  EXPECT_NEAR(after("Ошибка 1-го рода "), figure("exact_type1"), 1e-9) << shown;
  EXPECT_NEAR(after("не ниже "), figure("lower_bound"), 1e-9) << shown;
  EXPECT_LE(after("Ошибка 1-го рода ") - after("не ниже "), 1e-9) << shown;
}

// A search cancelled from its progress box is told to stop: the window's work ends at once, so
// closing the window ends the program at once, and nothing of the search is shown.
TEST(FurtherActions, ACancelledSearchStopsAtOnce) {
  // The best rectangle at all of an ellipse of 20000 points takes tens of seconds.
  std::optional<Window> w(std::in_place, Russian);
  w->Type("Edit3", "20000");
  ShowActive(w->form);
  w->Click("Button1");
  ASSERT_EQ(w->Text("Edit8"), "8");
  const Canceller canceller;
  QTest::keyClick(&w->form, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(canceller.pressed);
  EXPECT_TRUE(w->dialogs.Log.empty());
  // The window waits for its work as it goes: a stopped search ends within a poll, a search
  // left to run would hold it for the search's whole time.
  constexpr auto WellWithinTheSearch = std::chrono::seconds(3);
  const auto closed = std::chrono::steady_clock::now();
  w.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - closed, WellWithinTheSearch);
}

// The plots speak the window's language, and rectfit-cli's that of --locale.
TEST(FurtherActions, ThePlotsSpeakTheLanguageOfTheWindowOrOfTheLocale) {
  const TempFolder folder;
  const auto cli = [&](const char* locale, std::vector<std::string> args) {
    const std::string file = folder.File(std::string(locale) + ".png");
    args.insert(args.begin(), {"--locale", locale});
    args.push_back(file);
    EXPECT_EQ(RunWith(args).code, 0);
    return Bytes(file);
  };
  const Translations translations(English);
  Window w(English);
  ShowActive(w.form);
  w.Click("Button1");
  FrontierWindow frontier(*w.state, w.form, w.dialogs);
  ShowActive(frontier);
  QTRY_VERIFY(frontier.Bitmap().Image().size() == QSize(850, 600));
  QTest::qWait(0);
  w.dialogs.SaveImageAnswers.push_back(folder.File("window.png"));
  QTest::keyClick(&frontier, Qt::Key_S, Qt::ControlModifier);
  frontier.close();
  const QByteArray english = cli("en_US", {"--frontier-plot"});
  EXPECT_EQ(Bytes(folder.File("window.png")), english);
  EXPECT_NE(english, cli("ru_RU", {"--frontier-plot"}));
  const std::vector<std::string> orientation = {"--optimum", "--orientation", "best",
                                                "--orientation-plot"};
  EXPECT_NE(cli("en_US", orientation), cli("ru_RU", orientation));
}

TEST(FurtherActions, TheGraphAtTheDesignSizeIsTheOneRectfitCliDrawsWhateverTheWindow) {
  const TempFolder folder;
  Window w(Russian);
  TForm3 graph(*w.state, w.form, w.dialogs);
  graph.resize(630, 478);
  ShowActive(graph);
  QTest::qWait(0);
  ASSERT_EQ(graph.Bitmap().Image().size(), QSize(628, 476)) << "the window's own size";
  w.dialogs.SaveImageAnswers.push_back(folder.File("design.png"));
  QTest::keyClick(&graph, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Bytes(folder.File("design.png")), CliBytes(folder, {"--graph"}, "cli.png"));
  EXPECT_EQ(graph.Bitmap().Image().size(), QSize(628, 476)) << "the window keeps its graph";
  graph.close();
}

}  // namespace
}  // namespace rectfit::testing
