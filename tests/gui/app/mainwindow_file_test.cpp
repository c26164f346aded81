// The main window with contour files: Save and Calculate in file mode.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "drawingwindow/imageexport.h"
#include "ui/translations.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

// The path as std::string, the type in which the scripted dialogs take their answers and the
// expected log entries are built.
std::string FilePath(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(name).toStdString();
}

// A file that cannot be opened gives an empty array, just as an empty file does. A test that needs
// to know whether a file exists has to ask QFileInfo::exists.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opened without QIODevice::Text, so "\r\n" and "\n" reach the disk as given. The QFile closes
// when the function returns, so the window can read the whole file right after the call. A failed
// ASSERT leaves only this helper; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& contents) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(contents), contents.size());
}

// Numbers count from 1. Splitting at '\n' leaves the '\r' of a "\r\n" ending on the returned line,
// so the expected texts end in "\r". A number past the end gives an empty array instead of a
// failure here.
QByteArray Line(const QByteArray& contents, int number) {
  return contents.split('\n').value(number - 1);
}

TEST(MainWindowFiles, SaveWritesTheContourAndHidesTheButton) {
  struct Row {
    const char* name;
    const char* chosen;   // in the Save dialog, inside the test's folder
    const char* written;  // the file that holds the contour afterwards
    const char* absent;   // a file that must not exist afterwards
  };
  const Row rows[] = {
      {"a name without extension gets .txt", "pts", "pts.txt", "pts"},
      {"a name ending in .txt is kept", "pts.txt", "pts.txt", "pts.txt.txt"},
      {"an existing file is replaced after Yes", "old", "old.txt", "old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Present for each row, but only the row that chooses "old" runs into it, because the suffix
    // is added before the file is looked up.
    WriteFile(dir.filePath("old.txt"), "an older file\r\n");
    Window w(Russian);
    const bool replaces = std::string(row.written) == "old.txt";
    // The answer has to be queued before the click, since Perform runs the whole save, question
    // included. The other rows queue none, and their log must hold "Save" alone.
    if (replaces) w.dialogs.YesNoAnswers.push_back(true);
    Perform(w, {ClickCalculate, ClickSave(FilePath(dir, row.chosen))});

    std::vector<std::string> log = {"Save"};
    if (replaces)
      log.push_back("AskYesNo: Файл " + FilePath(dir, "old.txt") +
                    " уже существует. Заменить его?");
    EXPECT_EQ(w.dialogs.Log, log);
    EXPECT_FALSE(w.Shown("Button4"));
    const QByteArray contents = Contents(dir.filePath(row.written));
    // Two equal counts show that no '\n' stands without its '\r'. Either count alone would let
    // mixed line endings through.
    EXPECT_EQ(contents.count("\r\n"), 20000);
    EXPECT_EQ(contents.count('\n'), 20000);
    EXPECT_TRUE(contents.endsWith("\r\n"));
    EXPECT_EQ(Line(contents, 1), " -5.0000  0.0000\r");
    EXPECT_EQ(Line(contents, 10001), "  5.0000 -0.0000\r");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(row.absent)));
  }
}

// The folder "missing" does not exist, so the file cannot be created. Button4 stays shown, which
// lets the person save again without another Calculate.
TEST(MainWindowFiles, AFailedSaveIsReportedAndKeepsTheButton) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Window w(Russian);
  Perform(w, {ClickCalculate, ClickSave(FilePath(dir, "missing/pts"))});
  EXPECT_EQ(w.dialogs.DesignLog(), (std::vector<std::string>{"Save", "Error: Invalid filename."}));
  EXPECT_TRUE(w.Shown("Button4"));
}

// A full disk: a small tmpfs mounted inside the test's own folder.
TEST(MainWindowFiles, SavingOntoAFullDiskIsReportedAndKeepsTheButton) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string disk = dir.path().toStdString();
  // Mounting takes privileges that a test run may lack, so a refusal skips the test. The contour
  // cannot fit: at 18 bytes a line, as in the two lines checked above, 20000 lines take 360000
  // bytes, against 16k of space.
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  {
    // The window lives in its own block so that it is gone before umount, which fails while a file
    // on the mount is still open.
    Window w(Russian);
    Perform(w, {ClickCalculate, ClickSave(FilePath(dir, "pts"))});
    // 28 is ENOSPC on Linux, "no space left on device".
    EXPECT_EQ(w.dialogs.DesignLog(), (std::vector<std::string>{"Save", "Error: I/O error 28."}));
    EXPECT_TRUE(w.Shown("Button4"));
  }
  // This must come before dir is destroyed, because a folder cannot be removed while something is
  // mounted on it.
  EXPECT_EQ(umount(disk.c_str()), 0);
}

// Each row first runs the ellipse, so Edit6 to Edit8 hold that run's figures when the file is
// read. This tells a result that was replaced from one that was kept: the row with the missing
// file still shows the ellipse's 8 moves, while the square brings all three fields to 0.
TEST(MainWindowFiles, CalculateInFileModeReadsTheConfirmedFile) {
  const std::string diamond = RECTFIT_TEST_DATA "/diamond.txt";
  struct Row {
    const char* name;
    std::vector<Step> steps;  // after an ellipse run and the switch to file mode
    std::vector<std::string> log;
    std::array<const char*, 3> results;  // Edit6, Edit7, Edit8
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string square = FilePath(dir, "square.txt");
  // A closed rectangle, 4 wide and 3 high, whose last point repeats the first. It already is the
  // shape to be fitted, so the expected number of moves is 0.
  WriteFile(dir.filePath("square.txt"), "0 0\r\n4 0\r\n4 3\r\n0 3\r\n0 0\r\n");
  const Row rows[] = {
      {"a rectangle needs no move", {ClickOpen(square)}, {"Open"}, {"0", "0", "0"}},
      {"the diamond", {ClickOpen(diamond)}, {"Open"}, {"0,6875", "0,1", "5"}},
      {"a path typed into Edit9 is the file read",
       {ClickOpen(diamond), Type("Edit9", square.c_str())},
       {"Open"},
       {"0", "0", "0"}},
      {"a path typed without Open", {Type("Edit9", diamond.c_str())}, {}, {"0,6875", "0,1", "5"}},
      {"a cancelled Open keeps the file",
       {ClickOpen(square), ClickOpen(std::nullopt)},
       {"Open", "Open"},
       {"0", "0", "0"}},
      {"a file that is gone",
       {ClickOpen(FilePath(dir, "gone.txt"))},
       {"Open", "Error: File not found."},
       {"0,0966033375332495", "0,0949016772324343", "8"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Window w(Russian);
    Perform(w, {ClickCalculate, ChooseFileMode});
    Perform(w, row.steps);
    Perform(w, {ClickCalculate});
    EXPECT_EQ(w.dialogs.DesignLog(), row.log);
    EXPECT_EQ(w.Text("Edit6"), row.results[0]);
    EXPECT_EQ(w.Text("Edit7"), row.results[1]);
    EXPECT_EQ(w.Text("Edit8"), row.results[2]);
    // The switch to file mode hid the button, and Calculate brings it back only in ellipse mode.
    EXPECT_FALSE(w.Shown("Button4"));
    // Holds for the missing file too: the source changes to points even when the read fails and
    // the old results stay.
    EXPECT_EQ(w.state->SourceKind, ContourKind::Points);
  }
}

// Every save asks before it replaces a file, once the name has its suffix; No chooses again.
TEST(MainWindowFiles, EverySaveAsksBeforeReplacingAFile) {
  enum class Save { Contour, Records, Picture };
  for (const Save save : {Save::Contour, Save::Records, Save::Picture}) {
    SCOPED_TRACE(static_cast<int>(save));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* suffix = save == Save::Contour ? ".txt" : save == Save::Records ? ".csv" : ".png";
    const QString kept = dir.filePath(QString("kept") + suffix);
    WriteFile(kept, "an older file\n");
    Window w(Russian);
    // Calculate comes first because Button4 is hidden until then.
    w.Click("Button1");
    // Each kind of save takes its names from its own queue. The reference lets the later check see
    // whether that queue was used up.
    auto& answers = save == Save::Contour   ? w.dialogs.SaveAnswers
                    : save == Save::Records ? w.dialogs.SaveTableAnswers
                                            : w.dialogs.SaveImageAnswers;
    // "kept": No, so the dialog comes again; "new": no file there, so no question.
    answers = {FilePath(dir, "kept"), FilePath(dir, "new")};
    // A single No is enough: "kept" meets the existing file, and "new" meets none.
    w.dialogs.YesNoAnswers = {false};
    if (save == Save::Contour) w.Click("Button4");
    if (save == Save::Records) w.form.SaveRecords();
    if (save == Save::Picture) SaveImage(QImage(4, 4, QImage::Format_RGB32), w.dialogs);
    EXPECT_EQ(w.dialogs.Questions(), std::vector<std::string>{"Файл " + kept.toStdString() +
                                                              " уже существует. Заменить его?"});
    // Both names were taken, so the dialog did open a second time after the No.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(Contents(kept), "an older file\n");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString("new") + suffix)));
  }
}

// The diamond's points in each format rectfit-cli reads, told apart by the name as it does.
TEST(MainWindowFiles, CalculateReadsEveryFormatByTheFilesName) {
  QFile diamond(RECTFIT_TEST_DATA "/diamond.txt");
  ASSERT_TRUE(diamond.open(QIODevice::ReadOnly));
  QByteArray csv = "x,y\n", wkt = "POLYGON ((",
             geojson = R"({"type": "Polygon", "coordinates": [[)";
  // simplified() drops the '\r' and folds runs of spaces, so "  1.5   2 \r" would split into "1.5"
  // and "2". Lines without exactly two parts, such as the empty one after the last '\n', are
  // skipped.
  for (const QByteArray& line : diamond.readAll().split('\n')) {
    const QList<QByteArray> xy = line.simplified().split(' ');
    if (xy.size() != 2) continue;
    // wkt still ends in '(' only before its first point. The flag has to be read before wkt grows,
    // and geojson uses the same flag for its own separator.
    const bool first = wkt.endsWith('(');
    csv += xy[0] + ',' + xy[1] + '\n';
    wkt += (first ? "" : ", ") + xy[0] + ' ' + xy[1];
    geojson += (first ? "[" : ", [") + xy[0] + ", " + xy[1] + ']';
  }
  wkt += "))\n";
  geojson += "]]}";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The two names with the same GeoJSON text show that both suffixes lead to one reader, and
  // "D.CSV" that the case of the suffix does not matter. The expected figures are those of
  // diamond.txt.
  for (const auto& [name, contents] :
       {std::pair{"d.csv", csv}, std::pair{"d.wkt", wkt}, std::pair{"d.geojson", geojson},
        std::pair{"d.json", geojson}, std::pair{"D.CSV", csv}}) {
    SCOPED_TRACE(name);
    WriteFile(dir.filePath(name), contents);
    Window w(Russian);
    Perform(w, {ChooseFileMode, ClickOpen(FilePath(dir, name)), ClickCalculate});
    EXPECT_EQ(w.dialogs.Log, std::vector<std::string>{"Open"});
    EXPECT_EQ(w.Text("Edit6"), "0,6875");
    EXPECT_EQ(w.Text("Edit7"), "0,1");
    EXPECT_EQ(w.Text("Edit8"), "5");
  }
}

// The error box keeps the design's sentence and adds the file, the line and the cause, as
// rectfit-cli names them, in the window's language.
TEST(MainWindowFiles, FileErrorsNameTheFileTheLineAndTheCause) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray bad;
  for (int line = 1; line < 200; ++line)
    bad += QByteArray::number(line) + " 0\n";
  WriteFile(dir.filePath("bad.txt"), bad + "abc 1\n");
  WriteFile(dir.filePath("one.txt"), "1 2\n");
  const std::string folder = dir.path().toStdString();
  struct Row {
    const char* name;
    QLocale locale;
    std::vector<Step> steps;
    std::string error;  // the whole text of the error box
  };
  const Row rows[] = {
      {"a missing file",
       Russian,
       {ChooseFileMode, ClickOpen(folder + "/gone.txt"), ClickCalculate},
       "File not found.\n\nФайл: " + folder + "/gone.txt. Причина: нет такого файла или папки."},
      {"a bad line, in English",
       English,
       {ChooseFileMode, ClickOpen(folder + "/bad.txt"), ClickCalculate},
       "Invalid numeric input.\n\nFile: " + folder + "/bad.txt, line 200."},
      {"a bad line, in Russian",
       Russian,
       {ChooseFileMode, ClickOpen(folder + "/bad.txt"), ClickCalculate},
       "Invalid numeric input.\n\nФайл: " + folder + "/bad.txt, строка 200."},
      {"one point",
       Russian,
       {ChooseFileMode, ClickOpen(folder + "/one.txt"), ClickCalculate},
       "Invalid floating point operation.\n\nФайл: " + folder +
           "/one.txt. Причина: точек в нём 1, а контуру их нужно не меньше 3."},
      {"no file chosen",
       English,
       {ChooseFileMode, ClickCalculate},
       "Invalid filename.\n\nNo file chosen: press Open."},
      {"a save into a missing folder",
       English,
       {ClickCalculate, ClickSave(folder + "/missing/pts")},
       "Invalid filename.\n\nFile: " + folder + "/missing/pts.txt. Cause: no such file or folder."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built before the window and destroyed after it, so the translation is in place for as long
    // as the window makes texts.
    const Translations translations(row.locale);
    Window w(row.locale);
    Perform(w, row.steps);
    // Errors() gives the whole text, while DesignLog() in the tests above gives only the design's
    // sentence. That sentence stays English in both languages; the part after the blank line is
    // translated.
    EXPECT_EQ(w.dialogs.Errors(), std::vector<std::string>{row.error});
  }
}

// A contour file dropped on the window opens in file mode; the Open dialog then starts at it.
TEST(MainWindowFiles, ADroppedFileOpensInFileModeAndOpenStartsAtIt) {
  const QString diamond = QFileInfo(RECTFIT_TEST_DATA "/diamond.txt").absoluteFilePath();
  Window w(Russian);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(diamond)});
  const QPoint at = w.form.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w.form, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w.form, &drop);
  EXPECT_TRUE(w.Find<QRadioButton>("RadioButton2").isChecked());
  EXPECT_EQ(w.Text("Edit9"), diamond.toStdString());
  // The cancelled Open changes nothing, but the dialog still records where it started, which is
  // checked below.
  Perform(w, {ClickCalculate, ClickOpen(std::nullopt)});
  EXPECT_EQ(w.Text("Edit8"), "5");
  EXPECT_EQ(w.dialogs.OpenStarts, std::vector<std::string>{diamond.toStdString()});
  // Two files at once are not taken.
  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(diamond), QUrl::fromLocalFile(diamond)});
  QDragEnterEvent twoEnter(at, Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
  // Clears the accepted flag first, so that afterwards it can only be set by the window.
  twoEnter.ignore();
  QCoreApplication::sendEvent(&w.form, &twoEnter);
  EXPECT_FALSE(twoEnter.isAccepted());
}

// Saved around the origin, x from -5 to 5 and y from -3 to 3, the contour comes back moved so that
// both minima are 0. The maxima are then the full axes, 2 * 5 = 10 and 2 * 3 = 6. The file is
// chosen as "pts" but opened as "pts.txt", the name it was written under.
TEST(MainWindowFiles, ASavedEllipseReadsBackShiftedOntoTheAxes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Window w(Russian);
  Perform(w, {ClickCalculate, ClickSave(FilePath(dir, "pts")), ChooseFileMode,
              ClickOpen(FilePath(dir, "pts.txt")), ClickCalculate});
  EXPECT_EQ(w.dialogs.Log, (std::vector<std::string>{"Save", "Open"}));
  EXPECT_EQ(w.state->PointCount, 20000);
  EXPECT_EQ(w.state->DataXMin, 0);
  EXPECT_EQ(w.state->DataXMax, 10);
  EXPECT_EQ(w.state->DataYMin, 0);
  EXPECT_EQ(w.state->DataYMax, 6);
  // An ellipse is not a rectangle, so unlike the square above it needs at least one move.
  EXPECT_NE(w.Text("Edit8"), "0");
}

}  // namespace
}  // namespace rectfit::testing
