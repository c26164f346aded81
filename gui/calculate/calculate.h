#pragma once

#include <array>
#include <string>
#include <utility>

#include "contour/contourfile.h"
#include "core/forminputs.h"
#include "core/numberlocale.h"
#include "core/point.h"
#include "engine/engine.h"
#include "engine/runengine.h"

namespace rectfit {

struct State;

/// The main window as Calculate sees it: its inputs, the Save button and the three result fields.
class CalculateForm : public FormInputs {
 public:
  /// Makes Button4 ("Сохранить") visible.
  virtual void ShowSaveButton() = 0;
  /// Writes the text of Edit6, Edit7 or Edit8.
  virtual void SetResultText(int edit, const std::string& text) = 0;
  /// The locale whose separator the results are written with.
  virtual NumberLocale Locale() const = 0;
};

/// Where the main window's inputs take the contour from.
ContourKind ContourSource(const FormInputs& form);

/// The contour from the main window's inputs, as Calculate and both windows' replays build it:
/// the ellipse from Edit1 to Edit3, or the file last confirmed in the Open dialog ("Invalid
/// filename" before anything is touched when Open was never confirmed). `counter` is the point
/// counter; `options` go to the file's reader, from the axes also when the form runs from them.
/// In file mode, `held` points stand for the file: rectfit-cli reads its input once and hands the
/// points, as they stand in it, to the run and to both windows' replays; they are placed as the
/// reader places a file's.
void RebuildContour(State& state, const FormInputs& form, int& counter,
                    const ContourReadOptions& options = {}, const Ring* held = nullptr);

/// Runs the engine on the contour and rectangle of `state`, with its step and threshold, on the
/// windows' memory, counting in `stepCount` and `loopIndex` (the source `kind`), and leaves in
/// `state` the rectangle and figures the run ends with: what the run returned. A fault (an
/// EngineFault) leaves there what the run wrote until then.
RunRecords RunOnWindowsMemory(State& state, ContourKind kind, int& stepCount, int& loopIndex,
                              RunVariant* variant = nullptr);

/// Calculate (Button1Click's body): converts the inputs, builds the contour, runs the
/// approximation and writes the three results. Raises the system's errors where they arise;
/// what was done before stays done. Returns the results as numbers too. `readOptions` go to the
/// contour file's reader in file mode (rectfit-cli takes the shifts from it), and `held` points
/// stand for the file as in RebuildContour.
Results Calculate(State& state, CalculateForm& form, const ContourReadOptions& readOptions = {},
                  const Ring* held = nullptr);

/// The main window's fields as plain values, for rectfit-cli and the tests.
class FieldForm : public CalculateForm {
 public:
  /// The designed start state, with the default texts written in the locale's separator.
  explicit FieldForm(NumberLocale locale = {});

  std::array<std::string, 10> Edit;  // Edit1..Edit9; element 0 unused
  bool RadioButton1 = true;
  bool Button4Visible = false;
  std::string OpenDialogFileName;
  bool FromAxes = false;
  bool FormatOfName = false;

  std::string FieldText(int edit) const override { return Edit.at(static_cast<std::size_t>(edit)); }
  bool EllipseSelected() const override { return RadioButton1; }
  std::string OpenFileName() const override { return OpenDialogFileName; }
  double ToReal(const std::string& text) const override;
  bool RunsFromAxes() const override { return FromAxes; }
  bool ReadsFormatOfName() const override { return FormatOfName; }
  void ShowSaveButton() override { Button4Visible = true; }
  void SetResultText(int edit, const std::string& text) override {
    Edit.at(static_cast<std::size_t>(edit)) = text;
  }
  NumberLocale Locale() const override { return locale_; }

 private:
  NumberLocale locale_;
};

/// rectfit-cli's form: the main window's fields, with "." always accepted as the decimal point
/// besides the locale's separator.
class OptionForm : public FieldForm {
 public:
  explicit OptionForm(NumberLocale locale = {}) : FieldForm(std::move(locale)) {}
  double ToReal(const std::string& text) const override;
};

}  // namespace rectfit
