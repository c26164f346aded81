/*
 * Runs rectfit-cli's --picture and --graph exports and compares the resulting files with images
 * drawn in the test itself by the window's form and by DrawGraph. Expected and exported images
 * share one pixel format and are compared whole. Further tests cover graphs that stay white,
 * targets that cannot be written, and a full disk, where the earlier file must survive.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

#include "calculate/calculate.h"
#include "cli/cli.h"
#include "clirun.h"
#include "drawing.h"
#include "graph/drawgraph.h"
#include "picture/picturewindow.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit {
namespace {

using testing::AllWhite;
using testing::FreshState;
using testing::ScriptedDialogs;

using testing::CliRun;
using testing::RunWith;

// QImage's == also compares formats, so both sides of a comparison are brought to RGB32. A missing
// or unreadable file gives a null image, which fails the size checks.
QImage Png(const QString& path) {
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

/// What the picture window shows for the inputs, answering the question with `moves`.
QImage WindowPicture(const FieldForm& inputs, bool moves) {
  // The form takes the state and the dialogs by reference, so both are declared before it and
  // outlive it.
  auto s = FreshState();
  ScriptedDialogs dialogs;
  dialogs.YesNoAnswers = {moves};
  TForm2 form(*s, inputs, dialogs);
  // The test never shows the form, so it calls the handler itself before reading the label's
  // pixmap.
  form.FormActivate();
  return form.findChild<QLabel*>("Image1")->pixmap().toImage().convertToFormat(
      QImage::Format_RGB32);
}

QImage WindowlessGraph(const FieldForm& inputs) {
  auto s = FreshState();
  GraphState graph;
  ScriptedDialogs dialogs;
  // Must match the exported graph's 851 by 857, since images of different sizes never compare
  // equal.
  DrawingSurface surface(851, 857);
  DrawGraph(*s, graph, inputs, dialogs, surface);
  return surface.Image();
}

TEST(CliExport, PictureAndGraphAsTheWindowsDrawThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A process of its own, without a platform chosen: rectfit-cli draws offscreen by itself.
  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("QT_QPA_PLATFORM");
  environment.remove("DISPLAY");
  cli.setProcessEnvironment(environment);
  cli.start(RECTFIT_CLI, {"--locale", "C", "--picture", dir.filePath("p.png"), "--graph",
                          dir.filePath("g.png")});
  // False on a timeout or a failed start; the exit code and the files mean something only once the
  // process has ended.
  ASSERT_TRUE(cli.waitForFinished(30000));
  // The streamed read runs only if this check fails. Reading drains the buffer, so after a success
  // the next line still sees the whole of stderr.
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  EXPECT_TRUE(cli.readAllStandardError().isEmpty());

  // The command line sets no inputs but the locale, so the program's defaults must equal those of
  // a default-constructed FieldForm.
  const FieldForm inputs;
  const QImage picture = Png(dir.filePath("p.png"));
  EXPECT_EQ(picture.size(), QSize(850, 850));
  EXPECT_EQ(picture, WindowPicture(inputs, false));
  const QImage graph = Png(dir.filePath("g.png"));
  EXPECT_EQ(graph.size(), QSize(851, 857));
  EXPECT_EQ(graph, WindowlessGraph(inputs));

  const CliRun moves =
      RunWith({"--locale", "C", "--picture", dir.filePath("m.png").toStdString(), "--moves"});
  EXPECT_EQ(moves.code, 0) << moves.err;
  EXPECT_EQ(Png(dir.filePath("m.png")), WindowPicture(inputs, true));
  // Shows that the moves change pixels: the check above would also pass if the program and the
  // window both ignored them.
  EXPECT_NE(Png(dir.filePath("m.png")), picture);
}

TEST(CliExport, GraphWithoutExtentOrMoves) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    const char* threshold;
    const char* err;
  };
  // Both runs exit with 0 and write a full-size white image; only the threshold 0.2 also reports
  // "Error".
  const Case cases[] = {
      {"one move: the fit's Error, the image still written", "0.2", "Error\n"},
      {"no move: a white image and no error", "0.25", ""},
  };
  for (const auto& c : cases) {
    const std::string path = dir.filePath("g.png").toStdString();
    const CliRun run = RunWith({"--locale", "C", "--threshold", c.threshold, "--graph", path});
    EXPECT_EQ(run.code, 0) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    const QImage image = Png(QString::fromStdString(path));
    EXPECT_EQ(image.size(), QSize(851, 857)) << c.name;
    EXPECT_TRUE(AllWhite(image)) << c.name;
  }
}

TEST(CliExport, FileErrorsEndWithTheSystemsMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    // Empty means that only the exit code is checked, as for --moves alone.
    std::string err;
  };
  const std::string base = dir.path().toStdString();
  // Targets that cannot be written exit with 1, faults in the arguments with 2.
  const Case cases[] = {
      {"missing folder",
       {"--picture", base + "/none/p.png"},
       1,
       "rectfit-cli: " + base + "/none/p.png: Invalid filename.\n"},
      {"a folder as target",
       {"--graph", base + "/folder"},
       1,
       "rectfit-cli: " + base + "/folder: File access denied.\n"},
      {"moves without a picture", {"--moves"}, 2, ""},
      {"an input error",
       {"--step", "x", "--picture", base + "/p.png"},
       2,
       "rectfit-cli: --step: 'x' is not a valid floating point value.\nRun with --help for more "
       "information.\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--locale", "C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWith(args);
    EXPECT_EQ(run.code, c.code) << c.name;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err) << c.name;
    }
  }
  // QDir::Files leaves out the folder made above, so the list must be empty: even the run with a
  // bad --step may not create p.png.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
}

/// A tmpfs of one page inside a temporary folder, unmounted at the end.
class SmallDisk {
 public:
  SmallDisk() : path_(dir_.filePath("disk")) {
    // The && chain tries the mount only once its folder exists. Mounting needs privileges; without
    // them mounted_ stays false and the test is skipped.
    mounted_ = dir_.isValid() && QDir().mkdir(path_) &&
               mount("tmpfs", path_.toLocal8Bit().constData(), "tmpfs", 0, "size=4k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(path_.toLocal8Bit().constData());
  }
  // A copy would unmount the same path a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  QString FilePath(const QString& name) const { return path_ + "/" + name; }

 private:
  // Declared before path_, which is built from it. The destructor's body unmounts before this
  // member removes the folder.
  QTemporaryDir dir_;
  QString path_;
  bool mounted_ = false;
};

TEST(CliExport, FullDiskKeepsTheOldFile) {
  const SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const QString target = disk.FilePath("p.png");
  {
    // The inner scope closes the file, so its three bytes reach the disk and take its only page
    // before the program runs.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  const CliRun run = RunWith({"--locale", "C", "--picture", target.toStdString()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "rectfit-cli: " + target.toStdString() + ": I/O error 28 (No space left on device).\n");
  // Declared after the disk, so it is closed before the unmount, which an open file would block.
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old");
  // The target alone remains: the failed save leaves no partial file beside it.
  EXPECT_EQ(QDir(disk.FilePath("")).entryList(QDir::Files), QStringList{"p.png"});
}

}  // namespace
}  // namespace rectfit
