#include "ui/background.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace rectfit {

namespace {

// The cancel of the work that runs on this thread, while it runs.
thread_local const std::atomic<bool>* cancelOfThisThread = nullptr;

}  // namespace

std::function<bool()> CancellationOfThisWork() {
  return [cancelled = cancelOfThisThread] { return cancelled != nullptr && *cancelled; };
}

/// One run: what its thread and the GUI thread share.
struct BackgroundWork::Job : Dialogs, std::enable_shared_from_this<Job> {
  explicit Job(Dialogs& dialogs) : gui(dialogs) {}

  Dialogs& gui;  // touched on the GUI thread only, and only before a cancel
  std::atomic<bool> cancelled = false;
  std::atomic<bool> done = false;
  std::exception_ptr error;      // written by the thread before `done`
  QPointer<QEventLoop> waiting;  // the GUI thread's loop that waits for the end, once it runs
  std::mutex mutex;
  std::condition_variable changed;             // a request, an answer, the end or a cancel
  std::deque<std::function<void()>> requests;  // boxes for the GUI thread to show, in order

  /// Shows the boxes asked for so far, on the GUI thread; none after a cancel.
  void Serve() {
    for (;;) {
      std::function<void()> request;
      {
        const std::lock_guard lock(mutex);
        if (requests.empty() || cancelled) return;
        request = std::move(requests.front());
        requests.pop_front();
      }
      request();
    }
  }

  /// Asks `ask` of the GUI thread's dialogs and waits for the answer, or answers `ifCancelled`.
  /// The GUI thread serves the request while it waits for the work, or from its event loop.
  template <class Answer, class Ask>
  Answer OnGuiThread(Ask ask, Answer ifCancelled) {
    auto answer = std::make_shared<std::optional<Answer>>();
    {
      const std::lock_guard lock(mutex);
      requests.push_back([this, ask, answer] {
        Answer given = ask(gui);
        const std::lock_guard answered(mutex);
        *answer = std::move(given);
        changed.notify_all();
      });
      changed.notify_all();
    }
    QMetaObject::invokeMethod(
        qApp, [self = shared_from_this()] { self->Serve(); }, Qt::QueuedConnection);
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return answer->has_value() || cancelled; });
    return answer->has_value() ? std::move(**answer) : ifCancelled;
  }

  /// Waits on the GUI thread, without running its event loop, until the work ends or `delay`
  /// passes with no box up, showing the boxes that the work asks for meanwhile. True once ended.
  bool AwaitEnd(std::chrono::milliseconds delay) {
    auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait_until(lock, deadline, [&] { return done || !requests.empty(); });
        if (done) return true;
        if (requests.empty()) return false;
      }
      Serve();
      // The time a box was up is the person's, not the work's.
      deadline = std::chrono::steady_clock::now() + delay;
    }
  }

  void Finish() {
    const std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  }

  std::optional<std::string> OpenFile() override {
    return OnGuiThread([](Dialogs& d) { return d.OpenFile(); }, std::optional<std::string>());
  }
  std::optional<std::string> SaveFile() override {
    return OnGuiThread([](Dialogs& d) { return d.SaveFile(); }, std::optional<std::string>());
  }
  std::optional<std::string> SaveImageFile() override {
    return OnGuiThread([](Dialogs& d) { return d.SaveImageFile(); }, std::optional<std::string>());
  }
  bool AskYesNo(const std::string& text) override {
    return OnGuiThread([text](Dialogs& d) { return d.AskYesNo(text); }, false);
  }
  void Message(const std::string& text) override {
    OnGuiThread(
        [text](Dialogs& d) {
          d.Message(text);
          return true;
        },
        false);
  }
  void Error(const std::string& text) override {
    OnGuiThread(
        [text](Dialogs& d) {
          d.Error(text);
          return true;
        },
        false);
  }

  void Cancel() {
    const std::lock_guard lock(mutex);
    cancelled = true;
    changed.notify_all();
  }
};

FormSnapshot::FormSnapshot(const FormInputs& form)
    : form_(form),
      ellipse_(form.EllipseSelected()),
      openFileName_(form.OpenFileName()),
      fromAxes_(form.RunsFromAxes()),
      formatOfName_(form.ReadsFormatOfName()),
      angle_(form.RunAngle()) {
  for (int edit = SemiAxisAEdit; edit <= ThresholdEdit; ++edit)
    texts_.at(static_cast<std::size_t>(edit)) = form.FieldText(edit);
}

BackgroundWork::BackgroundWork(QWidget& owner, Dialogs& dialogs)
    : owner_(owner), dialogs_(dialogs) {}

BackgroundWork::~BackgroundWork() {
  for (auto& [thread, job] : cancelled_) {
    job->Cancel();
    thread.join();
  }
}

bool BackgroundWork::Run(const std::function<void(Dialogs&)>& work) {
  auto job = std::make_shared<Job>(dialogs_);
  std::thread thread([job, work] {
    cancelOfThisThread = &job->cancelled;
    try {
      work(*job);
    } catch (...) {
      job->error = std::current_exception();
    }
    job->Finish();
    QMetaObject::invokeMethod(
        qApp,
        [job] {
          if (job->waiting) job->waiting->quit();
        },
        Qt::QueuedConnection);
  });

  // A short run goes as a handler always went: no event is handled until it ends.
  if (!job->AwaitEnd(std::chrono::milliseconds(ProgressDelayMs))) {
    // A long one: the windows repaint, and only the progress box takes input.
    QEventLoop loop;
    job->waiting = &loop;
    QProgressDialog progress(tr("Выполняется…"), tr("Отмена"), 0, 0, &owner_);
    progress.setWindowTitle(QStringLiteral("rectfit"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&loop] { loop.quit(); });
    progress.show();
    if (!job->done) loop.exec();
    job->waiting = nullptr;
  }

  if (!job->done) {
    job->Cancel();
    cancelled_.emplace_back(std::move(thread), job);
    return false;
  }
  thread.join();
  // Boxes asked for just before the end were shown before it, in order.
  if (job->error) std::rethrow_exception(job->error);
  return true;
}

}  // namespace rectfit
