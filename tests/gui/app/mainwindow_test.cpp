/*
 * Drives the main window through its buttons, fields and keys and checks what the controls, the
 * scripted dialogs and the calculation state show afterwards. Tests that take their steps from a
 * table build a fresh Window for each row, so no mode, text or queued dialog answer passes from
 * one row to the next. Perform runs the steps in order, and the dialogs write what they were asked
 * to show into a log that the test compares. Results are compared as text, digit for digit, so a
 * change in the calculation or in number formatting shows up here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

#include "ui/translations.h"

#include "windowtesting.h"

namespace rectfit::testing {
namespace {

using Texts = std::map<std::string, std::string>;

// The nine controls that the mode switches set, in their order.
const char* const ModeControls[] = {"Button5", "Edit9", "Button4", "Label3", "Label6",
                                    "Label7",  "Edit1", "Edit2",   "Edit3"};

// Keeps the order of ModeControls, so the expected lists must follow that order too: Button4 comes
// before Label3, for instance, whatever the layout on screen.
std::vector<std::string> ShownModeControls(Window& w) {
  std::vector<std::string> shown;
  for (const char* name : ModeControls)
    if (w.Shown(name)) shown.push_back(name);
  return shown;
}

// A snapshot of the nine edit fields, inputs, results and file name together. Comparing two of
// them shows that an action changed nothing beyond what the test names.
Texts FieldTexts(Window& w) {
  Texts texts;
  for (const char* name :
       {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
    texts[name] = w.Text(name);
  return texts;
}

// Removes the '&' that marks a button's shortcut letter. It is not drawn, so measuring "Вы&xод"
// with it would make the text wider than it is on screen.
std::string Plain(QString text) {
  return text.remove('&').toStdString();
}

TEST(MainWindow, StartsInTheDesignedState) {
  struct Row {
    const char* name;
    const char* parent;
    QRect geometry;  // a label's size is that of its text, so only its corner is given
    const char* text;
    bool shown;
    bool enabled;
  };
  const Row rows[] = {
      {"Panel1", "Form1", {0, 0, 539, 241}, "", true, true},
      {"Panel2", "Form1", {0, 241, 539, 144}, "", true, true},
      {"Button1", "Form1", {72, 416, 75, 25}, "Считать", true, true},
      {"Panel3", "Form1", {0, 464, 539, 144}, "", true, true},
      {"Button2", "Form1", {400, 416, 75, 25}, "Вы&xод", true, true},
      {"Button3", "Form1", {169, 416, 75, 25}, "Рисовать", true, true},
      {"Button6", "Form1", {296, 416, 75, 25}, "График", true, true},
      {"Label1", "Panel1", {176, 16, 0, 0}, "Выберите тип данных", true, true},
      {"Label2", "Panel1", {208, 55, 0, 0}, "x2/a2+y2/b2=1", true, true},
      {"Label3", "Panel1", {160, 80, 0, 0}, "Введите a", true, true},
      {"Label6", "Panel1", {256, 80, 0, 0}, "Введите b", true, true},
      {"Label7", "Panel1", {376, 80, 0, 0}, "Количество точек n", true, true},
      {"RadioButton1", "Panel1", {80, 56, 113, 17}, "Эллипс", true, true},
      {"RadioButton2", "Panel1", {80, 144, 113, 17}, "Из файла", true, true},
      {"Edit1", "Panel1", {160, 104, 70, 21}, "5", true, true},
      {"Edit2", "Panel1", {256, 104, 70, 21}, "3", true, true},
      {"Edit3", "Panel1", {368, 104, 70, 21}, "10000", true, true},
      {"Button4", "Panel1", {72, 101, 75, 25}, "Сохранить", false, true},
      {"Button5", "Panel1", {72, 176, 75, 25}, "Открыть", false, true},
      {"Edit9", "Panel1", {168, 176, 273, 21}, "", false, true},
      {"Label8", "Panel2", {200, 8, 0, 0}, "Введите данные", true, true},
      {"Label9", "Panel2", {104, 56, 0, 0}, "Шаг", true, true},
      {"Label10", "Panel2", {336, 56, 0, 0}, "Минимум ошибки 2-го рода", true, true},
      {"Edit4", "Panel2", {104, 96, 70, 21}, "0,25", true, true},
      {"Edit5", "Panel2", {336, 95, 70, 21}, "0,1", true, true},
      {"Label11", "Panel3", {48, 48, 0, 0}, "Ошибка 1-го рода", true, true},
      {"Label12", "Panel3", {216, 48, 0, 0}, "Ошибка 2-го рода", true, true},
      {"Label13", "Panel3", {368, 48, 0, 0}, "Количество шагов", true, true},
      {"Label14", "Panel3", {224, 8, 0, 0}, "Результат", true, true},
      {"Edit6", "Panel3", {48, 80, 70, 21}, "0", true, false},
      {"Edit7", "Panel3", {216, 80, 70, 21}, "0", true, false},
      {"Edit8", "Panel3", {376, 80, 70, 21}, "0", true, false},
  };
  // The table holds the Russian texts and the comma in "0,25", so the window is built with the
  // Russian locale.
  Window w(Russian);
  EXPECT_EQ(w.form.windowTitle(), "Creat data ");
  EXPECT_EQ(w.form.pos(), QPoint(191, 108));
  EXPECT_EQ(w.form.size(), QSize(539, 608));

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget& control = w.Find(row.name);
    EXPECT_EQ(control.parentWidget()->objectName(), row.parent);
    EXPECT_EQ(control.isVisible(), row.shown);
    EXPECT_EQ(control.isEnabled(), row.enabled);
    // A width of 0 in the table marks a label. Its real size is put into the expected rectangle
    // below, so the comparison checks only the corner.
    const bool label = row.geometry.width() == 0;
    EXPECT_EQ(control.geometry(),
              label ? QRect(row.geometry.topLeft(), control.size()) : row.geometry);

    // Stays empty for a panel, which matches the empty text in its row.
    QString text;
    if (auto* l = qobject_cast<QLabel*>(&control)) text = l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(&control)) text = b->text();
    if (auto* e = qobject_cast<QLineEdit*>(&control)) text = e->text();
    // QLabel derives from QFrame, so labels have to be ruled out or they would be checked for a
    // raised frame.
    if (auto* p = qobject_cast<QFrame*>(&control); p && !qobject_cast<QLabel*>(&control)) {
      EXPECT_EQ(p->frameStyle(), QFrame::Panel | QFrame::Raised);
    }
    EXPECT_EQ(text.toStdString(), row.text);

    // Every text is whole on the screen.
    const int textWidth =
        QFontMetrics(control.font()).horizontalAdvance(QString::fromStdString(Plain(text)));
    if (label) {
      // A label has no border, so its width need only reach that of its text.
      EXPECT_GE(control.width(), textWidth);
    } else if (qobject_cast<QRadioButton*>(&control)) {
      // A radio button also draws its circle and a gap, so its own size hint is compared instead
      // of the bare text width.
      EXPECT_LE(control.sizeHint().width(), control.width());
    } else {
      // Leaves 8 pixels for the frame and margins: in a button 75 wide the text may take 67.
      // Panels come here too and pass with a text width of 0.
      EXPECT_LE(textWidth, control.width() - 8);
    }
    EXPECT_GE(control.height(), QFontMetrics(control.font()).height());
  }

  // The three headings use a larger font than the form's 11 pixels.
  for (const char* large : {"Label1", "Label8", "Label14"})
    EXPECT_EQ(w.Find(large).font().pixelSize(), 24) << large;
  EXPECT_EQ(w.Find("Label2").font().pixelSize(), 11);
  EXPECT_EQ(w.form.font().pixelSize(), 11);
  EXPECT_TRUE(w.Find<QRadioButton>("RadioButton1").isChecked());
  EXPECT_FALSE(w.Find<QRadioButton>("RadioButton2").isChecked());
  EXPECT_EQ(w.form.OpenFileName(), "");
}

// The same two numbers, 0.25 and 0.1, are written in each window; only the separator follows the
// locale the window was given.
TEST(MainWindow, DefaultsAreWrittenWithTheLocalesSeparator) {
  struct Row {
    const char* name;
    QLocale locale;
    const char* step;
    const char* threshold;
  };
  const Row rows[] = {
      {"comma locale", Russian, "0,25", "0,1"},
      {"point locale", English, "0.25", "0.1"},
      {"C locale", QLocale::c(), "0.25", "0.1"},
  };
  for (const Row& row : rows) {
    Window w(row.locale);
    EXPECT_EQ(w.Text("Edit4"), row.step) << row.name;
    EXPECT_EQ(w.Text("Edit5"), row.threshold) << row.name;
  }
}

// Each expected order ends with the control that had the focus first, so the Tabs go once around
// the window and a control that is skipped or visited twice shows up. The radio button that is not
// checked is no stop of its own, and hidden controls are passed over.
TEST(MainWindow, TabOrder) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    const char* first;  // the control that has the focus before the first Tab
    std::vector<std::string> order;
  };
  const Row rows[] = {
      {"ellipse mode at start",
       {},
       "RadioButton1",
       {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Button1", "Button2", "Button3", "Button6",
        "RadioButton1"}},
      {"ellipse mode with Save shown",
       {ClickCalculate},
       "RadioButton1",
       {"Edit1", "Edit2", "Edit3", "Button4", "Edit4", "Edit5", "Button1", "Button2", "Button3",
        "Button6", "RadioButton1"}},
      {"file mode",
       {ChooseFileMode},
       "RadioButton2",
       {"Button5", "Edit9", "Edit4", "Edit5", "Button1", "Button2", "Button3", "Button6",
        "RadioButton2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    w.form.activateWindow();
    // Focus moves only in an active window. Without the wait, focusWidget() could be null and the
    // key press below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    Perform(w, row.steps);
    // Sets a known starting point after the steps, whose clicks may have moved the focus.
    w.Find(row.first).setFocus(Qt::TabFocusReason);
    std::vector<std::string> order;
    // One Tab for each expected entry: 10 at the start, 11 once Button4 joins the chain, 9 in file
    // mode.
    for (std::size_t i = 0; i < row.order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(order, row.order);
  }
}

// Button4 belongs to neither mode's list. Calculate in ellipse mode shows it, a real switch of
// mode hides it, and a click on the mode already selected leaves it alone. Typed values, results
// and the file name outlive the switch in both directions.
TEST(MainWindow, ModeSwitchesSetTheNineControlsAndKeepTheRest) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> shown;            // of the nine, in their order
    std::map<std::string, std::string> texts;  // fields that differ from the start
  };
  // Both lists follow the order of ModeControls, since ShownModeControls reports in that order.
  const std::vector<std::string> ellipse = {"Label3", "Label6", "Label7",
                                            "Edit1",  "Edit2",  "Edit3"};
  const std::vector<std::string> file = {"Button5", "Edit9"};
  const Row rows[] = {
      {"file mode", {ChooseFileMode}, file, {}},
      {"file mode hides Save",
       {ClickCalculate, ChooseFileMode},
       file,
       {{"Edit6", "0,0966033375332495"}, {"Edit7", "0,0949016772324343"}, {"Edit8", "8"}}},
      {"ellipse mode again keeps what was typed",
       {Type("Edit1", "7"), Type("Edit4", "0,5"), ChooseFileMode, ChooseEllipseMode},
       ellipse,
       {{"Edit1", "7"}, {"Edit4", "0,5"}}},
      {"ellipse mode again hides Save and keeps the results and the file",
       {ClickCalculate, ChooseFileMode, ClickOpen("/data/pts.txt"), ChooseEllipseMode},
       ellipse,
       {{"Edit6", "0,0966033375332495"},
        {"Edit7", "0,0949016772324343"},
        {"Edit8", "8"},
        {"Edit9", "/data/pts.txt"}}},
      {"clicking the selected mode changes nothing",
       {ClickCalculate, ChooseEllipseMode},
       {"Button4", "Label3", "Label6", "Label7", "Edit1", "Edit2", "Edit3"},
       {{"Edit6", "0,0966033375332495"}, {"Edit7", "0,0949016772324343"}, {"Edit8", "8"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    // Starts from the untouched window and replaces only the fields that the row lists, so a
    // change in any other field fails the comparison.
    Texts expected = FieldTexts(w);
    for (const auto& [name, text] : row.texts)
      expected[name] = text;
    // Edit9 is listed only in the row that opened a file, so its presence tells which name the
    // form should hold.
    const bool hadFile = row.texts.contains("Edit9");
    Perform(w, row.steps);
    EXPECT_EQ(ShownModeControls(w), row.shown);
    EXPECT_EQ(FieldTexts(w), expected);
    EXPECT_EQ(w.form.OpenFileName(), hadFile ? "/data/pts.txt" : "");
    // The controls outside the nine have to stay visible in both modes.
    for (const char* always : {"Label1", "Label2", "RadioButton1", "RadioButton2", "Panel2",
                               "Panel3", "Button1", "Button2", "Button3", "Button6"})
      EXPECT_TRUE(w.Shown(always)) << always;
  }
}

// Edit9 itself is the file name: what is typed there replaces the name that Open put in, and a
// cancelled Open leaves it as it was.
TEST(MainWindow, OpenHoldsTheConfirmedFile) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    const char* edit9;
    const char* held;  // the name that file mode reads
  };
  const Row rows[] = {
      {"confirmed", {ClickOpen("/data/a b/pts.txt")}, "/data/a b/pts.txt", "/data/a b/pts.txt"},
      {"cancelled before any", {ClickOpen(std::nullopt)}, "", ""},
      {"cancelled after a confirmed one",
       {ClickOpen("/data/first.txt"), ClickOpen(std::nullopt)},
       "/data/first.txt",
       "/data/first.txt"},
      {"confirmed again",
       {ClickOpen("/data/first.txt"), ClickOpen("/data/second.txt")},
       "/data/second.txt",
       "/data/second.txt"},
      {"typed into Edit9 by hand: the field is the file",
       {ClickOpen("/data/first.txt"), Type("Edit9", "/data/typed.txt")},
       "/data/typed.txt",
       "/data/typed.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    Perform(w, {ChooseFileMode});
    Perform(w, row.steps);
    EXPECT_EQ(w.Text("Edit9"), row.edit9);
    EXPECT_EQ(w.form.OpenFileName(), row.held);
    // Reading is left to Calculate, so these rows can use paths that need not exist, and no error
    // may appear in the log.
    EXPECT_EQ(w.state->PointCount, 0);  // Open reads nothing
    for (const std::string& entry : w.dialogs.Log)
      EXPECT_EQ(entry, "Open");
  }
}

// The first two rows give the same digits under two locales, so only the separator may differ. The
// last row runs twice, once with the defaults and once with the new inputs, and must show the
// figures of the second run alone.
TEST(MainWindow, CalculateShowsTheThreeResults) {
  struct Row {
    const char* name;
    QLocale locale;
    std::vector<Step> steps;
    const char* type1;
    const char* type2;
    const char* moves;
  };
  const Row rows[] = {
      {"defaults, comma locale", Russian, {}, "0,0966033375332495", "0,0949016772324343", "8"},
      {"defaults, point locale", English, {}, "0.0966033375332495", "0.0949016772324343", "8"},
      {"typed inputs",
       Russian,
       {Type("Edit1", "4"), Type("Edit2", "2"), Type("Edit3", "2000"), Type("Edit4", "0,1"),
        Type("Edit5", "0,05")},
       "0,21796205419369",
       "0,0377297441246517",
       "27"},
      {"a second run after changing the step",
       Russian,
       {ClickCalculate, Type("Edit4", "0,05"), Type("Edit1", "4"), Type("Edit2", "2"),
        Type("Edit3", "2000")},
       "0,0944485085019005",
       "0,0993515451463251",
       "31"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(row.locale);
    Perform(w, row.steps);
    // Added after each row's own steps, so a row lists only what comes before the final Calculate.
    Perform(w, {ClickCalculate});
    EXPECT_EQ(w.Text("Edit6"), row.type1);
    EXPECT_EQ(w.Text("Edit7"), row.type2);
    EXPECT_EQ(w.Text("Edit8"), row.moves);
    // A long result shows its beginning in the narrow field, and whole in its tooltip (beside
    // the exact figure).
    EXPECT_EQ(w.Find<QLineEdit>("Edit6").cursorPosition(), 0);
    EXPECT_NE(w.Find("Edit7").toolTip().toStdString().find(row.type2), std::string::npos);
    EXPECT_TRUE(w.Shown("Button4"));
    EXPECT_TRUE(w.dialogs.Log.empty());
  }
}

// Each row breaks one or two inputs, checks that the error left everything as it was, then repairs
// the input in the same window and calculates again. A window that stopped working after an error
// would fail in the second half.
TEST(MainWindow, InputErrorsAreShownAndTheProgramGoesOn) {
  struct Row {
    const char* name;
    QLocale locale;
    std::vector<Step> steps;
    const char* error;
    // One step, so a row with two bad fields needs a lambda that retypes both.
    Step mend;  // what the person then retypes to make Calculate succeed
  };
  // In the Russian window either separator is accepted, but not both in one number, as "0.2,5"
  // shows; the English window refuses the comma. In the row with two bad fields only 'x' is
  // reported, since the threshold is read first. The 0 for n is a valid number and fails only
  // later, in a division.
  const Row rows[] = {
      {"a letter in the threshold",
       Russian,
       {Type("Edit5", "x")},
       "'x' is not a valid floating point value.",
       Type("Edit5", "0,1")},
      {"two separators in a comma locale",
       Russian,
       {Type("Edit4", "0.2,5")},
       "'0.2,5' is not a valid floating point value.",
       Type("Edit4", "0,25")},
      {"a comma in a point locale",
       English,
       {Type("Edit4", "0,25")},
       "'0,25' is not a valid floating point value.",
       Type("Edit4", "0.25")},
      {"the threshold is reported before the step",
       Russian,
       {Type("Edit4", "y"), Type("Edit5", "x")},
       "'x' is not a valid floating point value.",
       [](Window& w) {
         w.Type("Edit4", "0,25");
         w.Type("Edit5", "0,1");
       }},
      {"an empty a",
       Russian,
       {Type("Edit1", "")},
       "'' is not a valid floating point value.",
       Type("Edit1", "5")},
      {"n = 0",
       Russian,
       {Type("Edit3", "0")},
       "Floating point division by zero.",
       Type("Edit3", "10000")},
      {"file mode before Open", Russian, {ChooseFileMode}, "Invalid filename.", ChooseEllipseMode},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(row.locale);
    Perform(w, row.steps);
    // Taken after the bad input is typed and before Calculate, so the comparison below proves that
    // the failed run changed neither the inputs nor the results.
    const Texts typed = FieldTexts(w);
    // Ellipse mode shows Button4 even when Calculate fails; file mode does not.
    const bool ellipse = w.form.EllipseSelected();
    Perform(w, {ClickCalculate});
    EXPECT_EQ(w.dialogs.DesignLog(), std::vector<std::string>{std::string("Error: ") + row.error});
    EXPECT_EQ(FieldTexts(w), typed);
    EXPECT_EQ(w.Shown("Button4"), ellipse);
    EXPECT_TRUE(w.form.isVisible());

    // Drops the expected error, so that an empty log after the second run means that run raised
    // none.
    w.dialogs.Log.clear();
    Perform(w, {row.mend, ClickCalculate});
    EXPECT_TRUE(w.dialogs.Log.empty());
    // The mends restore the default ellipse, whose run takes 8 moves. A field left with a wrong
    // value would most likely change that count.
    EXPECT_EQ(w.Text("Edit8"), "8");
  }
}

// The Russian window takes "." besides its ",", as rectfit-cli does in every locale.
TEST(MainWindow, TheRussianWindowTakesAPointToo) {
  // Runs a new window for each pair of inputs and returns its three results, so the calls share
  // nothing.
  const auto results = [](const char* step, const char* threshold) {
    Window w(Russian);
    Perform(w, {Type("Edit4", step), Type("Edit5", threshold), ClickCalculate});
    // The message is built only when the expectation fails, and then the log has a first entry to
    // print.
    EXPECT_TRUE(w.dialogs.Log.empty()) << w.dialogs.Log.front();
    return std::vector<std::string>{w.Text("Edit6"), w.Text("Edit7"), w.Text("Edit8")};
  };
  const std::vector<std::string> comma = results("0,1", "0,05");
  EXPECT_EQ(results("0.1", "0.05"), comma);
  // One field with a point and the other with a comma, which shows that each number is read by
  // itself.
  EXPECT_EQ(results("0.1", "0,05"), comma);
}

// Button4 appears with Calculate in ellipse mode, even a failed one, and goes with a switch of
// mode or with a Save. A cancelled Save hides it as a finished one does; a failed Save keeps it.
TEST(MainWindow, SaveButtonVisibility) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder is never created, so a save under this name has to fail.
  const std::string missingFolder = dir.filePath("missing/pts").toStdString();
  struct Row {
    const char* name;
    std::vector<Step> steps;
    bool shown;
  };
  const Row rows[] = {
      {"at start", {}, false},
      {"after Calculate in ellipse mode", {ClickCalculate}, true},
      {"after a failed Calculate in ellipse mode", {Type("Edit4", "x"), ClickCalculate}, true},
      {"after Calculate in file mode",
       {ChooseFileMode, ClickOpen("/data/pts.txt"), ClickCalculate},
       false},
      {"after a mode switch", {ClickCalculate, ChooseFileMode, ChooseEllipseMode}, false},
      {"after a cancelled Save", {ClickCalculate, ClickSave(std::nullopt)}, false},
      {"after a failed Save", {ClickCalculate, ClickSave(missingFolder)}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    Perform(w, row.steps);
    EXPECT_EQ(w.Shown("Button4"), row.shown);
  }
}

// The log must hold two entries exactly, so a second message box for the same failure would be
// caught.
TEST(MainWindow, AFailedSaveIsReportedOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Window w(Russian);
  Perform(w, {ClickCalculate, ClickSave(dir.filePath("missing/pts").toStdString())});
  ASSERT_EQ(w.dialogs.Log.size(), 2u);
  EXPECT_EQ(w.dialogs.Log[0], "Save");
  // rfind with position 0 looks only at the start of the text, so this tests for the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(w.dialogs.Log[1].rfind("Error: ", 0), 0u) << w.dialogs.Log[1];
  // Save does not create a folder that is not there.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// Calls the naming rule directly, without a window. A name already ending in .txt, in either case,
// is kept. Otherwise the suffix is added and nothing is cut off: "pts.dat" becomes "pts.dat.txt".
TEST(MainWindow, ContourSaveName) {
  struct Row {
    const char* name;
    const char* chosen;
    const char* written;
  };
  const Row rows[] = {
      {"no extension", "/d/pts", "/d/pts.txt"},
      {"already .txt", "/d/pts.txt", "/d/pts.txt"},
      {"upper-case .TXT", "/d/PTS.TXT", "/d/PTS.TXT"},
      {"another extension", "/d/pts.dat", "/d/pts.dat.txt"},
      {"txt without the dot", "/d/ptstxt", "/d/ptstxt.txt"},
      {"only the suffix", ".txt", ".txt"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ContourSaveName(row.chosen), row.written) << row.name;
}

// The form opens both windows through callbacks. The test puts in its own, which only note the
// name, so exactly one of them must be called per button. Calculate is not pressed first, and no
// error may appear for want of it.
TEST(MainWindow, DrawAndGraphShowTheirWindows) {
  struct Row {
    const char* name;
    const char* button;
    const char* shown;
  };
  const Row rows[] = {
      {"Draw", "Button3", "picture"},
      {"Graph", "Button6", "graph"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    std::vector<std::string> shown;
    w.form.ShowPicture = [&] { shown.push_back("picture"); };
    w.form.ShowGraph = [&] { shown.push_back("graph"); };
    w.Click(row.button);
    EXPECT_EQ(shown, std::vector<std::string>{row.shown});
    EXPECT_TRUE(w.dialogs.Log.empty());
  }
}

// Calculate runs first, so there is a contour that was never saved. Leaving must still raise no
// dialog, by any of the three ways out.
TEST(MainWindow, ExitEndsTheProgramWithoutAQuestion) {
  struct Row {
    const char* name;
    Step exit;
  };
  const Row rows[] = {
      {"Exit button", Click("Button2")},
      {"Alt+X", [](Window& w) { QTest::keyClick(&w.form, Qt::Key_X, Qt::AltModifier); }},
      {"close box", [](Window& w) { w.form.close(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    w.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    Perform(w, {ClickCalculate});
    // The message loop runs as in the program; it must end by itself once the window closes.
    QTimer::singleShot(0, &w.form, [&] { row.exit(w); });
    // If the loop does not end by itself within 10 seconds, this ends it with code 1. The check
    // for 0 below then fails instead of the test hanging.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QApplication::exit(1); });
    stuck.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_TRUE(w.dialogs.Log.empty());
  }
}

// All three panels take the full width. Panel1 and Panel2 keep their place and height at the top,
// and Panel3 keeps its 144 pixels at the bottom edge: at a height of 700 it starts at 556, at 608
// at 464. Requests below 539 by 608 are raised to that size, each dimension by itself.
TEST(MainWindow, PanelsFollowTheClientAreaDownToTheDesignSize) {
  struct Row {
    const char* name;
    QSize requested;
    QSize size;  // the design's size is the least: below it the panels would overlap
  };
  const Row rows[] = {
      {"wider and taller", {800, 700}, {800, 700}}, {"wider", {700, 608}, {700, 608}},
      {"narrower", {400, 608}, {539, 608}},         {"lower", {539, 300}, {539, 608}},
      {"much smaller", {10, 10}, {539, 608}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    w.form.resize(row.requested);
    // An ASSERT, because the rectangles below are worked out from this size.
    ASSERT_EQ(w.form.size(), row.size);
    EXPECT_EQ(w.Find("Panel1").geometry(), QRect(0, 0, row.size.width(), 241));
    EXPECT_EQ(w.Find("Panel2").geometry(), QRect(0, 241, row.size.width(), 144));
    EXPECT_EQ(w.Find("Panel3").geometry(),
              QRect(0, row.size.height() - 144, row.size.width(), 144));
    // The buttons between the panels stay where the design put them, whatever the window's size.
    EXPECT_EQ(w.Find("Button1").geometry(), QRect(72, 416, 75, 25));
  }
}

// Both Return and Enter on the number pad must act as a click on the button that has the focus.
// Edit8 tells whether Calculate ran: "8" after the default ellipse, "0" if it did not.
TEST(MainWindow, EnterOnAFocusedButtonPressesIt) {
  struct Row {
    const char* name;
    std::vector<Step> before;
    const char* button;
    Qt::Key key;
    std::vector<std::string> log;  // what the press showed: dialogs and windows, in order
    const char* steps;             // Edit8 afterwards
    bool open;                     // the main window still open afterwards
  };
  const Row rows[] = {
      {"Return on Считать", {}, "Button1", Qt::Key_Return, {}, "8", true},
      {"Enter on Считать", {}, "Button1", Qt::Key_Enter, {}, "8", true},
      {"Return on Рисовать", {}, "Button3", Qt::Key_Return, {"picture"}, "0", true},
      {"Enter on Рисовать", {}, "Button3", Qt::Key_Enter, {"picture"}, "0", true},
      {"Return on График", {}, "Button6", Qt::Key_Return, {"graph"}, "0", true},
      {"Return on Сохранить", {ClickCalculate}, "Button4", Qt::Key_Return, {"Save"}, "8", true},
      {"Return on Открыть", {ChooseFileMode}, "Button5", Qt::Key_Return, {"Open"}, "0", true},
      {"Return on Выxод", {}, "Button2", Qt::Key_Return, {}, "0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    std::vector<std::string> log;
    w.form.ShowPicture = [&] { log.push_back("picture"); };
    w.form.ShowGraph = [&] { log.push_back("graph"); };
    // One cancelled answer waits in each queue, so the rows that reach Save or Open have a reply
    // ready. The other rows leave both unused.
    w.dialogs.SaveAnswers.push_back(std::nullopt);
    w.dialogs.OpenAnswers.push_back(std::nullopt);
    Perform(w, row.before);
    QWidget& button = w.Find(row.button);
    button.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button, row.key);
    // Window names come first and dialog entries after them. No row expects more than one entry,
    // so this joining cannot hide a wrong order.
    log.insert(log.end(), w.dialogs.Log.begin(), w.dialogs.Log.end());
    EXPECT_EQ(log, row.log);
    EXPECT_EQ(w.Text("Edit8"), row.steps);
    EXPECT_EQ(w.form.isVisible(), row.open);
  }
}

// The language follows the locale's language and not its country: en_GB gets the same texts as
// en_US. Locales without a translation, German and C here, keep the Russian of the design.
TEST(MainWindow, SpeaksEnglishUnderAnEnglishLocaleAndTheDesignsRussianOtherwise) {
  const std::map<std::string, std::string> russian = {
      {"Button1", "Считать"},          {"Button2", "Вы&xод"},
      {"Button6", "График"},           {"Label1", "Выберите тип данных"},
      {"RadioButton2", "Из файла"},    {"Label10", "Минимум ошибки 2-го рода"},
      {"Label13", "Количество шагов"}, {"Button4", "Сохранить"},
      {"Button5", "Открыть"}};
  const std::map<std::string, std::string> english = {{"Button1", "Calculate"},
                                                      {"Button2", "E&xit"},
                                                      {"Button6", "Graph"},
                                                      {"Label1", "Choose the type of data"},
                                                      {"RadioButton2", "From file"},
                                                      {"Label10", "Type II error threshold"},
                                                      {"Label13", "Number of moves"},
                                                      {"Button4", "Save"},
                                                      {"Button5", "Open"}};
  struct Row {
    const char* name;
    QLocale locale;
    // A reference to one of the two maps above, which outlive the rows.
    const std::map<std::string, std::string>& texts;
  };
  const Row rows[] = {
      {"en_US", English, english},
      {"en_GB", QLocale(QLocale::English, QLocale::UnitedKingdom), english},
      {"ru_RU", Russian, russian},
      {"de_DE, without a translation", QLocale(QLocale::German, QLocale::Germany), russian},
      {"C", QLocale::c(), russian},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Must exist before the window is built, because the controls get their texts then.
    const Translations translations(row.locale);
    Window w(row.locale);
    // The title is the same in both languages.
    EXPECT_EQ(w.form.windowTitle(), "Creat data ");
    for (const auto& [name, text] : row.texts) {
      QWidget& control = w.Find(name.c_str());
      auto* label = qobject_cast<QLabel*>(&control);
      auto* button = qobject_cast<QAbstractButton*>(&control);
      // The names in the two maps are labels or buttons, radio buttons included, so when label is
      // null button is not. Adding an edit field to the maps would break this.
      const QString shown = label ? label->text() : button->text();
      EXPECT_EQ(shown.toStdString(), text) << name;
      // The text is whole in its control.
      const int width = QFontMetrics(control.font()).horizontalAdvance(QString(shown).remove('&'));
      // Translated texts differ in length, so the fit is checked for each language. Buttons again
      // keep 8 pixels for their frame.
      EXPECT_LE(width, label ? control.width() : control.width() - 8) << name;
    }
  }
}

// Compares the window pixel by pixel with the picture in the documentation, so a visible change to
// the layout, texts or fonts fails here until that picture is renewed.
TEST(MainWindow, RussianWindowLooksAsDocumented) {
  const QImage documented(RECTFIT_TEST_DATA "/../../docs/main-ellipse.png");
  ASSERT_FALSE(documented.isNull());
  const Translations translations(Russian);
  Window w(Russian);
  // The picture shows the window after a run, with the results filled in and Button4 visible.
  w.Click("Button1");
  // Images of different formats count as unequal even when they look alike, so the grab is brought
  // to the picture's format first.
  const QImage shown = w.form.grab().toImage().convertToFormat(documented.format());
  ASSERT_EQ(shown.size(), documented.size());
  EXPECT_TRUE(shown == documented);
}

}  // namespace
}  // namespace rectfit::testing
