// What a person takes out of the windows: the drawings copied and saved as PNG (the same file as
// rectfit-cli's for the same inputs), and the main window's results copied as text.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clirun.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "tempfolder.h"
#include "ui/translations.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

// An unreadable file and an empty one both give an empty array, so two failed reads compare equal;
// a caller that compares results has to rule out emptiness itself.
QByteArray Bytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Opens the context menu of `widget` as a right click does and returns its items' texts and
/// shortcuts; `choose` (if any) is then chosen from it.
std::vector<std::string> ContextMenu(QWidget& widget, int choose = -1) {
  std::vector<std::string> items;
  // The timer is set before the event is sent because sendEvent returns only after the menu has
  // closed. The lambda fills `items` by reference, so it has to run while this function is still
  // waiting there.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // With no menu up, `items` stays empty, which the caller sees as a list that is too short.
    if (menu == nullptr) return;
    for (QAction* action : menu->actions())
      items.push_back((action->text() + " " + action->shortcut().toString()).toStdString());
    // value() gives null for an index past the end, so a menu that is too short triggers nothing
    // instead of reading out of range.
    QAction* chosen = choose >= 0 ? menu->actions().value(choose) : nullptr;
    // The menu closes before the action runs, so whatever the action opens does not meet an active
    // popup.
    menu->close();
    if (chosen) chosen->trigger();
  });
  const QPoint at = widget.rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
  QApplication::sendEvent(&widget, &event);
  return items;
}

/// One of the drawing windows over the main window, shown and drawn for the main window's
/// inputs as it is when a person opens it.
struct DrawingWindow {
  // A factory rather than a window, so that each row builds its window only after its inputs are
  // typed.
  std::function<std::unique_ptr<QDialog>(Window&)> make;
  // In the rows below, true goes with rectfit-cli's --moves and false with its absence; the graph
  // rows leave this empty.
  std::vector<bool> answers;        // the picture window's question
  std::vector<std::string> inputs;  // typed into the main window, as name and text pairs
  std::vector<std::string> cli;     // rectfit-cli's arguments for the same drawing, --file-less
};

std::unique_ptr<QDialog> Picture(Window& w) {
  return std::make_unique<TForm2>(*w.state, w.form, w.dialogs);
}
std::unique_ptr<QDialog> Graph(Window& w) {
  return std::make_unique<TForm3>(*w.state, w.form, w.dialogs);
}

// The pointer cast tests for the picture window; the reference cast then throws std::bad_cast for
// anything but the graph window.
const QImage& BitmapOf(QDialog& window) {
  if (auto* picture = dynamic_cast<TForm2*>(&window)) return picture->Bitmap().Image();
  return dynamic_cast<TForm3&>(window).Bitmap().Image();
}

TEST(DrawingWindows, SaveThePngThatRectfitCliWritesAndCopyTheImage) {
  struct Row {
    const char* name;
    DrawingWindow window;
    bool byMenu;  // saved through the context menu rather than Ctrl+S
    // The name given to the save dialog, against `written`, the name expected on disk: "p" becomes
    // "p.png", while "moves.PNG" already has its extension and keeps its capitals.
    const char* chosen;
    const char* written;
  };
  const Row rows[] = {
      {"picture, defaults", {Picture, {false}, {}, {"--picture"}}, false, "p", "p.png"},
      {"picture, the moves",
       {Picture,
        {true},
        {"Edit3", "1000", "Edit4", "0,1"},
        {"--ellipse", "5", "3", "1000", "--step", "0,1", "--moves", "--picture"}},
       true,
       "moves.PNG",
       "moves.PNG"},
      {"graph, defaults", {Graph, {}, {}, {"--graph"}}, false, "g.png", "g.png"},
      {"graph, a longer run",
       {Graph,
        {},
        {"Edit4", "0,05", "Edit5", "0,02"},
        {"--step", "0,05", "--threshold", "0,02", "--graph"}},
       true,
       "long",
       "long.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    Window w(Russian);
    // Steps over name and text pairs: four strings give i = 0 and 2. Writing i + 1 < size() also
    // copes with an empty list, where size() - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < row.window.inputs.size(); i += 2)
      w.Type(row.window.inputs[i].c_str(), QString::fromStdString(row.window.inputs[i + 1]));
    // The answers are queued before the window shows, because the drawing that follows activation
    // already asks the question.
    w.dialogs.YesNoAnswers.assign(row.window.answers.begin(), row.window.answers.end());
    std::unique_ptr<QDialog> window = row.window.make(w);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::qWait(0);  // the activation that draws

    // The path has to be queued before the save starts, since the test's dialogs take their answer
    // from this list.
    w.dialogs.SaveImageAnswers.push_back(folder.File(row.chosen));
    auto* image = window->findChild<QLabel*>("Image1");
    if (row.byMenu) {
      // Copy and Save come first; each window adds its own items after them.
      const std::vector<std::string> items = ContextMenu(*image, 1);
      ASSERT_GE(items.size(), 2U);
      EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 2),
                (std::vector<std::string>{"Копировать Ctrl+C", "Сохранить… Ctrl+S"}));
    } else {
      QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    }
    // SaveImage being the last entry also shows that no error was logged after it.
    EXPECT_EQ(w.dialogs.Log.back(), "SaveImage");

    // The locale matches the window's Russian one, so that decimal commas such as "0,1" are read
    // alike; the output path goes last.
    std::vector<std::string> args = {"--locale", "ru_RU"};
    args.insert(args.end(), row.window.cli.begin(), row.window.cli.end());
    args.push_back(folder.File("cli.png"));
    const CliRun cli = RunWith(args);
    ASSERT_EQ(cli.code, 0) << cli.err;
    const QByteArray saved = Bytes(folder.File(row.written));
    // Without this check, two files that could not be read would pass the comparison below.
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved == Bytes(folder.File("cli.png")));

    // Emptied first, so that an image left by an earlier row cannot pass for this copy.
    QGuiApplication::clipboard()->clear();
    window->activateWindow();  // back from the menu
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    // QImage equality also compares the pixel format, which the clipboard may change, so both
    // sides are brought to one format.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              BitmapOf(*window).convertToFormat(QImage::Format_RGB32));
    window->close();
  }
}

TEST(DrawingWindows, AFailedOrCancelledSaveKeepsWhatWasThere) {
  struct Row {
    const char* name;
    // No value stands for a cancelled dialog. The names lack an extension, so "folder" is saved as
    // "folder.png".
    std::optional<std::string> chosen;  // inside the test's folder
    std::vector<std::string> log;
  };
  const Row rows[] = {
      {"cancelled", std::nullopt, {"SaveImage"}},
      {"into a missing folder", "missing/p", {"SaveImage", "Error: Invalid filename."}},
      {"onto a folder", "folder", {"SaveImage", "Error: File access denied."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    // A directory takes the very name the save arrives at, so the file cannot be opened for
    // writing.
    std::filesystem::create_directory(folder.File("folder.png"));
    Window w(Russian);
    TForm3 graph(*w.state, w.form, w.dialogs);
    // Called directly, this draws the graph without the window being shown or activated.
    graph.FormActivate();
    w.dialogs.SaveImageAnswers.push_back(row.chosen ? std::optional(folder.File(*row.chosen))
                                                    : std::nullopt);
    ContextMenu(*graph.findChild<QLabel*>("Image1"), 1);
    EXPECT_EQ(w.dialogs.DesignLog(), row.log);
    // A failed save must neither replace the directory nor create the missing one.
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("folder.png")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
  }
}

TEST(MainWindow, CopiesTheResultsInFullWithTheExactErrors) {
  struct Row {
    const char* name;
    QLocale locale;
    std::vector<Step> steps;
    bool byMenu;  // through the result panel's context menu rather than Ctrl+C
    // Tab-separated: the two estimates, the step count, then the two exact errors. Before
    // Calculate there are no exact errors, so only three zeros are copied.
    const char* copied;
  };
  const Row rows[] = {
      {"before Calculate", Russian, {}, false, "0\t0\t0"},
      {"the defaults",
       Russian,
       {ClickCalculate},
       false,
       "0,0966033375332495\t0,0949016772324343\t8\t0,0966604469192698\t0,0894368238488769"},
      {"the defaults from the menu",
       Russian,
       {ClickCalculate},
       true,
       "0,0966033375332495\t0,0949016772324343\t8\t0,0966604469192698\t0,0894368238488769"},
      {"under a point locale",
       English,
       {ClickCalculate},
       true,
       "0.0966033375332495\t0.0949016772324343\t8\t0.0966604469192698\t0.0894368238488769"},
      {"a failed Calculate keeps the last results",
       Russian,
       {ClickCalculate, Type("Edit4", "x"), ClickCalculate},
       false,
       "0,0966033375332495\t0,0949016772324343\t8\t0,0966604469192698\t0,0894368238488769"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(row.locale);
    w.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    Perform(w, row.steps);
    w.dialogs.Log.clear();
    QGuiApplication::clipboard()->clear();
    if (row.byMenu) {
      // The disabled field passes the click on to its panel.
      ContextMenu(w.Find("Edit7"), 0);
    } else {
      // The key goes to a radio button because Ctrl+C in a field with selected text copies that
      // selection instead of the results.
      QTest::keyClick(&w.Find("RadioButton1"), Qt::Key_C, Qt::ControlModifier);
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), row.copied);
  }
}

// Edit6 carries the first error and Edit7 the second, each with estimate and exact value; Edit8
// repeats its own text. For a contour that crosses itself, a dash replaces the exact values while
// the estimates remain.
TEST(MainWindow, ExactErrorsBesideTheEstimatesInTheTooltips) {
  struct Row {
    const char* name;
    QLocale locale;
    std::vector<Step> steps;
    const char* type1;
    const char* type2;
  };
  // The literals join at compile time, so RECTFIT_TEST_DATA has to be a string literal; the path
  // then climbs two levels to reach docs.
  const std::string bowtie = RECTFIT_TEST_DATA "/../../docs/contours/bowtie.txt";
  const Row rows[] = {
      {"the defaults",
       Russian,
       {ClickCalculate},
       "Оценка: 0,0966033375332495    Точно: 0,0966604469192698",
       "Оценка: 0,0949016772324343    Точно: 0,0894368238488769"},
      {"in English",
       English,
       {ClickCalculate},
       "Estimate: 0.0966033375332495    Exact: 0.0966604469192698",
       "Estimate: 0.0949016772324343    Exact: 0.0894368238488769"},
      {"a contour that crosses itself",
       Russian,
       {ChooseFileMode, ClickOpen(bowtie), Type("Edit4", "0,5"), ClickCalculate},
       "Оценка: 7    Точно: —",
       "Оценка: 0    Точно: —"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared before the window, so the translations are in place when its texts are made and
    // outlive it at the end of each row.
    const Translations translations(row.locale);
    Window w(row.locale);
    Perform(w, row.steps);
    EXPECT_EQ(w.Find("Edit6").toolTip().toStdString(), row.type1);
    EXPECT_EQ(w.Find("Edit7").toolTip().toStdString(), row.type2);
    EXPECT_EQ(w.Find("Edit8").toolTip().toStdString(), w.Text("Edit8"));
  }
}

}  // namespace
}  // namespace rectfit::testing
