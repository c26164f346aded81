/*
 * Runs work on a thread of its own while the GUI thread waits in an event loop. Run hands the work
 * a Job in place of the real dialogs; OnGuiThread queues a question to the GUI thread and blocks
 * the worker until it is answered or cancelled. A finished run is joined at once, while a
 * cancelled one is kept for the destructor to join.
 */
#include "ui/background.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace rectfit {

/// One run: what its thread and the GUI thread share.
struct BackgroundWork::Job : Dialogs, std::enable_shared_from_this<Job> {
  explicit Job(Dialogs& dialogs) : gui(dialogs) {}

  Dialogs& gui;  // touched on the GUI thread only, and only before a cancel
  std::atomic<bool> cancelled = false;
  std::atomic<bool> done = false;
  std::exception_ptr error;      // written by the thread before `done`
  QPointer<QEventLoop> waiting;  // the GUI thread's loop that waits for the end
  std::mutex mutex;
  std::condition_variable answered;

  /// Asks `ask` of the GUI thread's dialogs and waits for the answer, or answers `ifCancelled`.
  template <class Answer, class Ask>
  Answer OnGuiThread(Ask ask, Answer ifCancelled) {
    // Shared with the queued call, which may still be pending when a cancel has already let the
    // worker return.
    auto answer = std::make_shared<std::optional<Answer>>();
    QMetaObject::invokeMethod(
        qApp,
        [self = shared_from_this(), ask, answer] {
          if (self->cancelled) return;
          Answer given = ask(self->gui);
          // Locked only after the dialog has closed, so Cancel can take the mutex while it is
          // open.
          const std::lock_guard lock(self->mutex);
          *answer = std::move(given);
          self->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return answer->has_value() || cancelled; });
    return answer->has_value() ? std::move(**answer) : ifCancelled;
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
    // Set under the mutex, or a worker between its check and its sleep would miss the wake-up.
    cancelled = true;
    answered.notify_all();
  }
};

FormSnapshot::FormSnapshot(const FormInputs& form)
    : form_(form), ellipse_(form.EllipseSelected()), openFileName_(form.OpenFileName()) {
  // The field numbers serve as indexes, so they must be consecutive and not negative.
  for (int edit = SemiAxisAEdit; edit <= ThresholdEdit; ++edit)
    texts_.at(static_cast<std::size_t>(edit)) = form.FieldText(edit);
}

BackgroundWork::BackgroundWork(QWidget& owner, Dialogs& dialogs)
    : owner_(owner), dialogs_(dialogs) {}

BackgroundWork::~BackgroundWork() {
  for (auto& [thread, job] : cancelled_) {
    job->Cancel();
    // Blocks until the work returns, so whatever the work refers to must live that long.
    thread.join();
  }
}

bool BackgroundWork::Run(const std::function<void(Dialogs&)>& work) {
  auto job = std::make_shared<Job>(dialogs_);
  std::thread thread([job, work] {
    try {
      work(*job);
    } catch (...) {
      job->error = std::current_exception();
    }
    // Set after `error`, so a GUI thread that sees `done` may read it.
    job->done = true;
    QMetaObject::invokeMethod(
        qApp,
        [job] {
          if (job->waiting) job->waiting->quit();
        },
        Qt::QueuedConnection);
  });

  QEventLoop loop;
  job->waiting = &loop;
  // First the windows repaint but take no input, as while a handler runs; what is typed waits.
  QTimer::singleShot(ProgressDelayMs, &loop, [&loop] { loop.quit(); });
  // If the work ends just after this check, its queued quit is delivered inside exec and still
  // ends the loop.
  if (!job->done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!job->done) {
    QProgressDialog progress(tr("Выполняется…"), tr("Отмена"), 0, 0, &owner_);
    progress.setWindowTitle(QStringLiteral("rectfit"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&loop] { loop.quit(); });
    progress.show();
    if (!job->done) loop.exec();
  }
  job->waiting = nullptr;

  // Tests `done`, not the button: a run that ended just as Cancel was pressed still counts as
  // finished.
  if (!job->done) {
    job->Cancel();
    cancelled_.emplace_back(std::move(thread), job);
    return false;
  }
  thread.join();
  // An exception of the work surfaces here in the caller; one from a cancelled run is dropped.
  if (job->error) std::rethrow_exception(job->error);
  return true;
}

}  // namespace rectfit
