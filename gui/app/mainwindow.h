#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/resultdetails.h"
#include "app/warningline.h"
#include "calculate/calculate.h"
#include "calculate/state.h"
#include "checks/runwarnings.h"
#include "core/dialogs.h"
#include "geometry/exact.h"
#include "ui/background.h"
#include "ui/qtlocale.h"

namespace rectfit {

/// The file that Save writes for the name chosen in the Save dialog: the name with ".txt"
/// appended, unless it already ends in ".txt" (in any letter case).
std::string ContourSaveName(std::string_view chosen);

/// The main window ("Creat data "): the contour source (ellipse or file), the step and the
/// threshold, Calculate with its three results, Save, Open, Draw, Graph and Exit. Its controls
/// carry their design names as object names; it holds no data beyond them (the file field's
/// text is the file that file mode reads), and reads them whenever a run asks.
class TForm1 : public QWidget, public CalculateForm {
  Q_DECLARE_TR_FUNCTIONS(TForm1)

 public:
  /// The window in its designed start state. `locale` converts the fields and writes the results.
  TForm1(State& state, Dialogs& dialogs, QLocale locale = QLocale::system());

  /// Shows the picture window modally (Draw) and returns when it is closed.
  std::function<void()> ShowPicture;
  /// Shows the graph window modally (Graph) and returns when it is closed.
  std::function<void()> ShowGraph;
  /// Shows the picture of the run that `state` holds (a run from the axes with `shiftToAxes`)
  /// with the best reachable rectangle in green ("the best rectangle" of the warning line).
  std::function<void(const State& state, bool shiftToAxes)> ShowBest;

  /// Shows the frontier plot's window modally and returns when it is closed.
  std::function<void()> ShowFrontier;

  /// File mode with `name` chosen, as if it had been confirmed in the Open dialog; nothing is
  /// read until a run asks.
  void StartWithFile(const std::string& name);

  /// Calculate: converts the inputs, runs the approximation and shows the results.
  void Button1Click();
  /// Turns the run from the axes on or off ("run from the axes", Alt+R) and calculates: while
  /// on, every run reads the contour file with its lower-left corner moved to the origin, so
  /// that the figures do not depend on where the contour lies.
  void RunFromAxes();
  /// Asks the angle of the runs' frame ("Угол…", Ctrl+T) in degrees, in the window's number
  /// signs or with '.', and calculates at it; 0 runs in the contour's own frame.
  void ChooseAngle();
  /// Sets the angle of the runs' frame, in degrees counter-clockwise, and calculates at it.
  void RunAtAngle(double degrees);
  /// The angle of the runs' frame in degrees (0: the contour's own).
  double RunAngle() const override { return angle_; }
  /// Shows the picture of the last run with the best reachable rectangle in green.
  void ShowBestRectangle();
  /// Exit: closes the window, which ends the program.
  void Button2Click();
  /// Draw: shows the picture window.
  void Button3Click();
  /// Save: writes the contour to the file chosen in the Save dialog, then hides Button4.
  void Button4Click();
  /// Open: lets the user choose the contour file that file mode reads.
  void Button5Click();
  /// Graph: shows the graph window.
  void Button6Click();
  /// Copies the three results, as shown and in full, tab-separated, then the exact errors and
  /// the warnings' sentences, one a line (Ctrl+C and the result panel's context menu).
  void CopyResults();
  /// The text that CopyResults puts on the clipboard.
  QString ResultsText() const;
  /// The details box ("Подробно…"): the estimates beside the exact errors, the final rectangle
  /// and the warnings of the last Calculate.
  void ShowDetails();
  /// The best orientation of the last Calculate's contour ("Лучшая ориентация…", Ctrl+O), as
  /// rectfit-cli's --orientation best searches it: the angle, the best rectangle's exact errors
  /// and moves in that frame, and its corners in the contour's own coordinates.
  void ShowBestOrientation();
  /// The best rectangle at all of the last Calculate's contour, proven, as rectfit-cli --best.
  void ShowBestAtAll();
  /// The details' lines of the best rectangle of the last Calculate's lattice.
  QStringList BestDetails();
  /// Saves the last Calculate's records table as CSV, the same file as rectfit-cli's --records.
  void SaveRecords();
  /// The About box (F1): the program, its version and its licence.
  void ShowAbout();
  /// What the last Calculate found beyond the three results.
  const ResultDetails& Details() const { return details_; }

  /// What the check after the last run found, and its sentences as the window shows them.
  const std::vector<RunWarning>& Warnings() const { return warnings_; }
  QStringList WarningLines() const { return WarningTexts(warnings_, locale_); }

  /// Switches to ellipse mode when RadioButton1 is selected.
  void RadioButton1Click();
  /// Switches to file mode when RadioButton2 is selected.
  void RadioButton2Click();

  std::string FieldText(int edit) const override;
  bool EllipseSelected() const override { return RadioButton1.isChecked(); }
  /// The file field's text: the name the Open dialog confirmed, or what was typed over it.
  std::string OpenFileName() const override { return Edit9.text().toStdString(); }
  double ToReal(const std::string& text) const override;
  bool RunsFromAxes() const override { return fromAxes_; }
  /// The window reads every format that rectfit-cli reads, by the file's name.
  bool ReadsFormatOfName() const override { return true; }
  void ShowSaveButton() override { Button4.show(); }
  void SetResultText(int edit, const std::string& text) override;
  NumberLocale Locale() const override { return numbers_; }
  /// The locale the window speaks and writes its numbers in.
  const QLocale& WindowLocale() const { return locale_; }

 protected:
  /// Keeps Panel1 and Panel2 along the top and Panel3 along the bottom of the client area; on a
  /// screen too small for the design, scroll bars show the rest.
  void resizeEvent(QResizeEvent* event) override;
  /// Enter and Return on a focused button press it, as Space does; Ctrl+C in a field without a
  /// selection copies the results.
  bool eventFilter(QObject* watched, QEvent* event) override;
  /// The mouse wheel scrolls a window smaller than the design, as its scroll bars do.
  void wheelEvent(QWheelEvent* event) override;
  /// The first activation shows the focus frame on the control the window starts on.
  void changeEvent(QEvent* event) override;
  /// A contour file dragged over the window may be dropped.
  void dragEnterEvent(QDragEnterEvent* event) override;
  /// A dropped contour file opens in file mode, as if confirmed in the Open dialog.
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildForm();
  void BuildSourcePanel();
  void BuildParameterPanel();
  void BuildResultPanel();
  void SetTabOrder();
  void ConnectHandlers();
  /// Button1Click's body.
  void RunCalculate();
  /// Sets the nine controls that differ between the modes, in their fixed order.
  void ShowMode(bool ellipse);
  QLineEdit& EditField(int edit) const;
  void OfferResults();
  /// The result panel's further actions: the details, the records, the frontier, About.
  void OfferMore();
  void AddPanelAction(const QString& text, const QKeySequence& key,
                      const std::function<void()>& handler);
  /// Puts the exact errors of the final rectangle beside the estimates in the results' tooltips.
  void ShowExactErrors(const ExactErrors& exact);
  /// An exact figure as the tooltips and the copy write it, a dash when it does not exist.
  QString ExactText(const std::optional<double>& value) const;
  /// The inputs as they are now, for a run off the GUI thread.
  OptionForm Inputs() const;
  /// Places the panels and the buttons for the client size, scrolled by the scroll bars.
  void LayOut(QSize client);

  State& state_;
  Dialogs& dialogs_;
  const QLocale locale_;
  const NumberLocale numbers_ = NumberLocaleOf(locale_);
  // Whether the runs are from the axes: an input, chosen on the warning line.
  bool fromAxes_ = false;
  // The angle of the runs' frame in degrees: an input, chosen in the angle dialog.
  double angle_ = 0;
  // What the last run left besides its fields and details: its warnings, and whether it ran
  // from the axes.
  std::vector<RunWarning> warnings_;
  bool ranFromAxes_ = false;
  ResultDetails details_;  // of the last Calculate that ended with results
  bool startFocusShown_ = false;

  // Members are destroyed in reverse order, so every control goes before its panel.
  QFrame Panel1;
  QFrame Panel2;
  QPushButton Button1;
  QFrame Panel3;
  QPushButton Button2;
  QPushButton Button3;
  QPushButton Button6;

  QLabel Label1;
  QLabel Label2;
  QLabel Label3;
  QLabel Label6;
  QLabel Label7;
  QRadioButton RadioButton1;
  QRadioButton RadioButton2;
  QLineEdit Edit1;
  QLineEdit Edit2;
  QLineEdit Edit3;
  QPushButton Button4;
  QPushButton Button5;
  QLineEdit Edit9;

  QLabel Label8;
  QLabel Label9;
  QLabel Label10;
  QLineEdit Edit4;
  QLineEdit Edit5;

  QLabel Label11;
  QLabel Label12;
  QLabel Label13;
  QLabel Label14;
  QLineEdit Edit6;
  QLineEdit Edit7;
  QLineEdit Edit8;
  WarningLine warningLine_;

  // Shown only while the client area is smaller than the design.
  QScrollBar horizontalScroll_;
  QScrollBar verticalScroll_;

  std::array<QLineEdit*, 10> edits_{};  // Edit1..Edit9 by number; element 0 unused
  // Last, so that work still going on ends before anything it was started from goes.
  BackgroundWork background_{*this, dialogs_};
};

}  // namespace rectfit
