#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/dialogs.h"
#include "core/forminputs.h"

namespace rectfit {

/// How long work may take before its progress box comes up.
inline constexpr int ProgressDelayMs = 400;

/// Work of a window's handler run off the GUI thread, so that a long read or run can be
/// cancelled. For ProgressDelayMs the GUI thread only waits, as it does for any handler (it shows
/// the boxes that the work asks for, nothing else happens); a longer run shows a progress box
/// with Cancel, and the windows repaint while only that box takes input.
class BackgroundWork {
  Q_DECLARE_TR_FUNCTIONS(BackgroundWork)

 public:
  /// Work whose boxes belong to `owner`'s dialogs `dialogs`.
  BackgroundWork(QWidget& owner, Dialogs& dialogs);
  /// Waits for work that was cancelled and goes on.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  /// Runs `work` on a thread of its own, with dialogs that show each box on the GUI thread in
  /// order, and returns when it has ended: true, or the exception that ended it. False when the
  /// user cancelled: the work then goes on, on data of its own only, answering every further box
  /// with Cancel or No and showing none, and its end is not waited for; CancellationOfThisWork
  /// tells it to stop.
  bool Run(const std::function<void(Dialogs&)>& work);

 private:
  struct Job;

  QWidget& owner_;
  Dialogs& dialogs_;
  std::vector<std::pair<std::thread, std::shared_ptr<Job>>> cancelled_;
};

/// The wish to stop of the work that runs on this thread: true once the user has cancelled it or
/// its window has gone; false for ever off such work. A search given it as its interruption ends
/// as soon as its result can no longer be shown.
std::function<bool()> CancellationOfThisWork();

/// The main window's inputs as they are now, for work off the GUI thread: the texts, the mode
/// and the file name copied, the conversion still the form's own (it depends on nothing that
/// changes).
class FormSnapshot : public FormInputs {
 public:
  explicit FormSnapshot(const FormInputs& form);

  std::string FieldText(int edit) const override {
    return texts_.at(static_cast<std::size_t>(edit));
  }
  bool EllipseSelected() const override { return ellipse_; }
  std::string OpenFileName() const override { return openFileName_; }
  double ToReal(const std::string& text) const override { return form_.ToReal(text); }
  bool RunsFromAxes() const override { return fromAxes_; }
  bool ReadsFormatOfName() const override { return formatOfName_; }
  double RunAngle() const override { return angle_; }

 private:
  const FormInputs& form_;
  std::array<std::string, ThresholdEdit + 1> texts_;  // Edit1..Edit5; element 0 unused
  bool ellipse_;
  std::string openFileName_;
  bool fromAxes_;
  bool formatOfName_;
  double angle_;
};

}  // namespace rectfit
