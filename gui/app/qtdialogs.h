#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "core/dialogs.h"

namespace rectfit {

/// The system's dialogs as Qt shows them, each modal over the window that asks and titled
/// "rectfit" where it has a title of the application's. Each window has its own, so that a box
/// stays in front of the window that shows it.
class QtDialogs : public Dialogs {
 public:
  /// Dialogs for `window`; until it is given, over the active window.
  explicit QtDialogs(QWidget* window = nullptr) : window_(window) {}
  /// The window that the boxes belong to.
  void SetWindow(QWidget* window) { window_ = window; }

  /// The file-open dialog: the filters of every contour format the window reads (all of them,
  /// then "*.txt", "*.csv", "*.wkt", "*.geojson *.json"), no default extension; starts at the
  /// file last confirmed.
  std::optional<std::string> OpenFile() override;
  /// Starts at `current`, else at the file last confirmed; the folders of the files confirmed
  /// before, newest first, are the dialog's history, kept in the user's settings.
  std::optional<std::string> OpenFileFrom(const std::string& current) override;
  /// The file-save dialog: one filter "*.txt", no default extension, no question of its own
  /// before replacing a file (the window asks once the name has its suffix).
  std::optional<std::string> SaveFile() override;
  /// The drawing's save dialog: one filter "*.png", no question of its own (as SaveFile).
  std::optional<std::string> SaveImageFile() override;
  /// The table's save dialog: one filter "*.csv", no question of its own (as SaveFile).
  std::optional<std::string> SaveTableFile() override;
  bool AskYesNo(const std::string& text) override;
  void Message(const std::string& text) override;
  void Error(const std::string& text) override;

 private:
  QWidget* Owner() const;

  QPointer<QWidget> window_;
  std::string lastOpened_;
  std::string lastSaved_;
  std::string lastImage_;
  std::string lastTable_;
};

}  // namespace rectfit
