#pragma once

#include <exception>
#include <optional>
#include <string>

namespace rectfit {

/// Every modal dialog of the system goes through this interface: the program shows Qt's
/// dialogs, the tests script the answers, rectfit-cli answers from its options.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  /// The file-open dialog (the contour formats' filters): the confirmed full path, or nothing on
  /// cancel.
  virtual std::optional<std::string> OpenFile() = 0;
  /// The file-open dialog started at `current`, the file that file mode reads now (its folder,
  /// when it is gone); the plain OpenFile where the front end has no place to start.
  virtual std::optional<std::string> OpenFileFrom(const std::string& current) {
    static_cast<void>(current);
    return OpenFile();
  }
  /// The file-save dialog (filter "*.txt"; the window asks before replacing a file, once the
  /// chosen name has its suffix).
  virtual std::optional<std::string> SaveFile() = 0;
  /// The save dialog of a drawing (filter "*.png"): the chosen path, or nothing on cancel. A
  /// front end that cannot ask answers Cancel.
  virtual std::optional<std::string> SaveImageFile() { return std::nullopt; }
  /// The save dialog of a table (filter "*.csv"), answered as SaveImageFile is.
  virtual std::optional<std::string> SaveTableFile() { return std::nullopt; }
  /// A confirmation box with Yes (the default) and No (also Escape and closing): true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  /// A plain box with OK.
  virtual void Message(const std::string& text) = 0;
  /// The application's standard error box: a critical box titled "rectfit" with the text as
  /// given (ReportError applies the full-stop rule).
  virtual void Error(const std::string& text) = 0;
};

/// Shows an error that ended a handler in the error box, with the full stop rule applied.
void ReportError(Dialogs& dialogs, const std::exception& error);

}  // namespace rectfit
