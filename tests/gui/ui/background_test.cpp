// Work off the GUI thread: it ends as if it had run in the handler (its result, its error, its
// boxes in order on the GUI thread), the windows go on responding meanwhile, and a long run can
// be cancelled from its progress box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scripteddialogs.h"
#include "ui/background.h"

namespace rectfit::testing {
namespace {

/// Scripted dialogs that also note whether every box came up on the GUI thread.
class GuiThreadDialogs : public ScriptedDialogs {
 public:
  bool AllOnGuiThread = true;

  bool AskYesNo(const std::string& text) override {
    Note();
    return ScriptedDialogs::AskYesNo(text);
  }
  void Message(const std::string& text) override {
    Note();
    ScriptedDialogs::Message(text);
  }
  void Error(const std::string& text) override {
    Note();
    ScriptedDialogs::Error(text);
  }

 private:
  void Note() { AllOnGuiThread = AllOnGuiThread && QThread::currentThread() == qApp->thread(); }
};

TEST(BackgroundWork, EndsAsIfItHadRunInTheHandler) {
  struct Row {
    const char* name;
    std::function<std::string(Dialogs&)> work;  // returns what it made
    std::deque<bool> answers;
    std::string made;
    std::string error;             // what Run raised, if anything
    std::vector<std::string> log;  // the boxes, in order
  };
  const Row rows[] = {
      {"a result", [](Dialogs&) { return std::string("8"); }, {}, "8", "", {}},
      {"an error",
       [](Dialogs&) -> std::string { throw std::runtime_error("Invalid filename"); },
       {},
       "",
       "Invalid filename",
       {}},
      {"a question and a box, then a result",
       [](Dialogs& d) {
         const bool yes = d.AskYesNo("Выводить промежуточный шаг?");
         d.Message("Error");
         return std::string(yes ? "moves" : "none");
       },
       {true},
       "moves",
       "",
       {"AskYesNo: Выводить промежуточный шаг?", "Message: Error"}},
      {"a box, then an error",
       [](Dialogs& d) -> std::string {
         d.Message("Error");
         throw std::runtime_error("Floating point overflow");
       },
       {},
       "",
       "Floating point overflow",
       {"Message: Error"}},
  };
  QWidget window;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GuiThreadDialogs dialogs;
    dialogs.YesNoAnswers = row.answers;
    BackgroundWork background(window, dialogs);
    std::string made;
    std::string error;
    try {
      EXPECT_TRUE(background.Run([&](Dialogs& d) { made = row.work(d); }));
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(made, row.made);
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(dialogs.Log, row.log);
    EXPECT_TRUE(dialogs.AllOnGuiThread);
  }
}

TEST(BackgroundWork, ALongRunKeepsTheWindowsRespondingAndCanBeCancelled) {
  QWidget window;
  window.show();
  GuiThreadDialogs dialogs;
  std::atomic<bool> release = false;
  std::atomic<bool> askedAfterCancel = false;
  std::atomic<bool> answerAfterCancel = true;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  bool progressShown = false;
  // Presses Cancel once the progress box is up.
  QTimer canceller;
  QObject::connect(&canceller, &QTimer::timeout, [&] {
    auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    if (progress == nullptr) return;
    progressShown = true;
    canceller.stop();
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  canceller.start(20);
  {
    BackgroundWork background(window, dialogs);
    const auto started = std::chrono::steady_clock::now();
    const bool ended = background.Run([&](Dialogs& d) {
      while (!release)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The cancelled work goes on; its boxes are answered without showing.
      answerAfterCancel = d.AskYesNo("?");
      askedAfterCancel = true;
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(progressShown);
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(ProgressDelayMs));
    // The GUI thread went on with its events while the work ran (however loaded the machine).
    EXPECT_GT(ticks, 0);
    release = true;
  }  // waits for the cancelled work
  EXPECT_TRUE(askedAfterCancel);
  EXPECT_FALSE(answerAfterCancel);
  EXPECT_TRUE(dialogs.Log.empty());
}

}  // namespace
}  // namespace rectfit::testing
