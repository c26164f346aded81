#pragma once

#include <optional>
#include <string>

#include "core/dialogs.h"

namespace rectfit {

/// The system's dialogs as Qt shows them, each modal over the active window and titled
/// "rectfit" where it has a title of the application's.
class QtDialogs : public Dialogs {
 public:
  /// The file-open dialog: one filter "*.txt", no default extension; starts at the file last
  /// confirmed.
  std::optional<std::string> OpenFile() override;
  /// The file-save dialog: one filter "*.txt", no default extension, no question before
  /// replacing a file.
  std::optional<std::string> SaveFile() override;
  bool AskYesNo(const std::string& text) override;
  void Message(const std::string& text) override;
  void Error(const std::string& text) override;

 private:
  std::string lastOpened_;
  std::string lastSaved_;
};

}  // namespace rectfit
