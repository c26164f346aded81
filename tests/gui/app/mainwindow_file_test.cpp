// The main window with contour files: Save and Calculate in file mode.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "windowtesting.h"

namespace rectfit::testing {
namespace {

std::string FilePath(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(name).toStdString();
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& contents) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(contents), contents.size());
}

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
      {"an existing file is replaced without a question", "old", "old.txt", "old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath("old.txt"), "an older file\r\n");
    Window w(Russian);
    Perform(w, {ClickCalculate, ClickSave(FilePath(dir, row.chosen))});

    EXPECT_EQ(w.dialogs.Log, std::vector<std::string>{"Save"});
    EXPECT_FALSE(w.Shown("Button4"));
    const QByteArray contents = Contents(dir.filePath(row.written));
    EXPECT_EQ(contents.count("\r\n"), 20000);
    EXPECT_EQ(contents.count('\n'), 20000);
    EXPECT_TRUE(contents.endsWith("\r\n"));
    EXPECT_EQ(Line(contents, 1), " -5.0000  0.0000\r");
    EXPECT_EQ(Line(contents, 10001), "  5.0000 -0.0000\r");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(row.absent)));
  }
}

TEST(MainWindowFiles, AFailedSaveIsReportedAndKeepsTheButton) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Window w(Russian);
  Perform(w, {ClickCalculate, ClickSave(FilePath(dir, "missing/pts"))});
  EXPECT_EQ(w.dialogs.Log, (std::vector<std::string>{"Save", "Error: Invalid filename."}));
  EXPECT_TRUE(w.Shown("Button4"));
}

// A full disk: a small tmpfs mounted inside the test's own folder.
TEST(MainWindowFiles, SavingOntoAFullDiskIsReportedAndKeepsTheButton) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string disk = dir.path().toStdString();
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  {
    Window w(Russian);
    Perform(w, {ClickCalculate, ClickSave(FilePath(dir, "pts"))});
    EXPECT_EQ(w.dialogs.Log, (std::vector<std::string>{"Save", "Error: I/O error 28."}));
    EXPECT_TRUE(w.Shown("Button4"));
  }
  EXPECT_EQ(umount(disk.c_str()), 0);
}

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
  WriteFile(dir.filePath("square.txt"), "0 0\r\n4 0\r\n4 3\r\n0 3\r\n0 0\r\n");
  const Row rows[] = {
      {"a rectangle needs no move", {ClickOpen(square)}, {"Open"}, {"0", "0", "0"}},
      {"the diamond", {ClickOpen(diamond)}, {"Open"}, {"0,6875", "0,1", "5"}},
      {"a path typed into Edit9 is not read",
       {ClickOpen(diamond), Type("Edit9", square.c_str())},
       {"Open"},
       {"0,6875", "0,1", "5"}},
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
    EXPECT_EQ(w.dialogs.Log, row.log);
    EXPECT_EQ(w.Text("Edit6"), row.results[0]);
    EXPECT_EQ(w.Text("Edit7"), row.results[1]);
    EXPECT_EQ(w.Text("Edit8"), row.results[2]);
    EXPECT_FALSE(w.Shown("Button4"));
    EXPECT_EQ(w.state->SourceKind, ContourKind::Points);
  }
}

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
  EXPECT_NE(w.Text("Edit8"), "0");
}

}  // namespace
}  // namespace rectfit::testing
