#pragma once

#include <string>

namespace rectfit {

/// The main window's fields by their numbers, as FieldText, FieldValue and SetResultText take
/// them.
inline constexpr int SemiAxisAEdit = 1;  // Edit1: the ellipse's semi-axis a
inline constexpr int SemiAxisBEdit = 2;  // Edit2: the semi-axis b
inline constexpr int PointsEdit = 3;     // Edit3: the point parameter n
inline constexpr int StepEdit = 4;       // Edit4: the step
inline constexpr int ThresholdEdit = 5;  // Edit5: the type II error threshold
inline constexpr int Type1Edit = 6;      // Edit6: the type I error
inline constexpr int Type2Edit = 7;      // Edit7: the type II error
inline constexpr int MovesEdit = 8;      // Edit8: the number of moves
inline constexpr int FileNameEdit = 9;   // Edit9: the chosen file's path

/// What the runs take from the main window, always at the moment they run and never cached:
/// the texts of Edit1 to Edit5, the mode, the file name held by the Open dialog and whether the run
/// is from the axes. The main window, rectfit-cli and the tests each supply one.
class FormInputs {
 public:
  virtual ~FormInputs() = default;

  /// The text of EditN, N = 1..5, in UTF-8: 1 a, 2 b, 3 n, 4 the step, 5 the threshold.
  virtual std::string FieldText(int edit) const = 0;
  /// Whether RadioButton1 ("Эллипс") is selected; otherwise file mode.
  virtual bool EllipseSelected() const = 0;
  /// The file that file mode reads: the name confirmed in the Open dialog, or typed over it in
  /// the file field; empty if none.
  virtual std::string OpenFileName() const = 0;
  /// Converts a field's text with the user's locale; raises the system's conversion message
  /// ("'%s' is not a valid floating point value") or "Floating point overflow" on its store.
  virtual double ToReal(const std::string& text) const = 0;
  /// Whether a contour file is read with its lower-left corner moved to the origin ("run from
  /// the axes"): an input like the fields, taken by every run and replay.
  virtual bool RunsFromAxes() const { return false; }
  /// Whether the file is read in the format its name tells (CSV, WKT, GeoJSON or a contour
  /// file), as the window's Open offers them; otherwise it is read as a contour file.
  virtual bool ReadsFormatOfName() const { return false; }
  /// The angle of the runs' frame in degrees counter-clockwise; 0 runs in the contour's own.
  virtual double RunAngle() const { return 0; }

  /// The number in EditN, converted.
  double FieldValue(int edit) const { return ToReal(FieldText(edit)); }
};

}  // namespace rectfit
