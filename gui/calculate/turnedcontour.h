#pragma once

#include <functional>

#include "calculate/calculate.h"
#include "core/forminputs.h"
#include "core/point.h"

namespace rectfit {

/// What reading a file tells beyond its contour, as the reader's options of these names set it:
/// the whole shape of a format of shapes, and whether GeoJSON is in degrees.
struct ReadExtras {
  Shape* WholeShape = nullptr;
  bool* InDegrees = nullptr;
};

/// The contour of the form's inputs as it stands: the ellipse sampled, the file read without a
/// shift. `onOpened` is called once the file is open; `extras` are set as the reader sets them.
Ring ContourAsItStands(const FormInputs& form, const std::function<void()>& onOpened,
                       const ReadExtras& extras = {});

/// `contour` with each point turned by -`degrees` about the origin, into the frame a run at
/// that angle takes; a sampled ellipse (`closed`) stays closed.
Ring TurnedIntoFrame(const Ring& contour, double degrees, bool closed);

/// The contour of the form's inputs turned into the frame of `degrees`, as a run at that angle
/// takes it; `extras` as ContourAsItStands sets them, in the file's own coordinates.
Ring TurnedContour(const FormInputs& form, double degrees, const std::function<void()>& onOpened,
                   const ReadExtras& extras = {});

/// The form's inputs with the contour taken from points held for the file, whatever the mode,
/// for a run on a turned contour; its results are not shown.
class HeldContourForm : public CalculateForm {
 public:
  explicit HeldContourForm(const FormInputs& form) : form_(form) {}
  std::string FieldText(int edit) const override { return form_.FieldText(edit); }
  bool EllipseSelected() const override { return false; }
  std::string OpenFileName() const override { return form_.OpenFileName(); }
  double ToReal(const std::string& text) const override { return form_.ToReal(text); }
  bool RunsFromAxes() const override { return form_.RunsFromAxes(); }
  bool ReadsFormatOfName() const override { return form_.ReadsFormatOfName(); }
  void ShowSaveButton() override {}
  void SetResultText(int, const std::string&) override {}
  NumberLocale Locale() const override { return {}; }

 private:
  const FormInputs& form_;
};

}  // namespace rectfit
