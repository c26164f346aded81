#include "app/mainwindow.h"
#include "ui/qtlocale.h"

#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "calculate/fieldconversion.h"
#include "calculate/turnedcontour.h"
#include "checks/runboxes.h"
#include "contour/contourfile.h"
#include "contour/contourformat.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "core/savename.h"
#include "drawingwindow/filemessage.h"
#include "geometry/exact.h"
#include "geometry/orientation.h"
#include "geometry/shape.h"
#include "report/latticestudy.h"
#include "ui/placement.h"
#include "ui/windowerrors.h"

namespace rectfit {

namespace {

constexpr int ClientWidth = 539;
constexpr int ClientHeight = 608;
constexpr int Panel1Height = 241;
constexpr int Panel2Height = 144;
constexpr int Panel3Height = 144;
// The row of buttons between Panel2 and Panel3.
constexpr int ButtonTop = 416;
constexpr int Button1Left = 72, Button2Left = 400, Button3Left = 169, Button6Left = 296;
const QPoint DesignPosition(191, 108);
const QSize ClientSize(ClientWidth, ClientHeight);
const QColor ResultTextColor(0x6d, 0x6d, 0x6d);
// The warning line under the results, inside Panel3.
constexpr int WarningLineTop = 112;
constexpr int ScrollStep = 20;

// The design font, "MS Sans Serif", where it exists; the system's sans serif face otherwise.
QFont DesignFont(int characterHeight) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Sans Serif"});
  font.setPixelSize(characterHeight);
  return font;
}

void Place(QWidget& control, const char* name, int left, int top, int width, int height) {
  control.setObjectName(name);
  control.setGeometry(left, top, width, height);
}

// Labels size themselves to their text, so only the top-left corner is placed.
void PlaceLabel(QLabel& label, const char* name, int left, int top, const QString& text) {
  label.setObjectName(name);
  label.setText(text);
  label.move(left, top);
  label.adjustSize();
}

void PlaceLargeLabel(QLabel& label, const char* name, int left, int top, const QString& text) {
  label.setFont(DesignFont(24));
  PlaceLabel(label, name, left, top, text);
}

void PlacePanel(QFrame& panel, const char* name, int top, int height) {
  Place(panel, name, 0, top, ClientWidth, height);
  panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel.setLineWidth(1);
}

QString DesignText(int edit, const QLocale& locale) {
  return QString::fromStdString(DefaultFieldText(edit, NumberLocaleOf(locale)));
}

// A one-line edit shows the beginning of a long text, as a person reads it.
void SetFieldText(QLineEdit& edit, const QString& text) {
  edit.setText(text);
  edit.setCursorPosition(0);
}

}  // namespace

std::string ContourSaveName(std::string_view chosen) {
  return WithSuffix(chosen, ".txt");
}

TForm1::TForm1(State& state, Dialogs& dialogs, QLocale locale)
    : state_(state),
      dialogs_(dialogs),
      locale_(locale),
      Panel1(this),
      Panel2(this),
      Button1(this),
      Panel3(this),
      Button2(this),
      Button3(this),
      Button6(this),
      Label1(&Panel1),
      Label2(&Panel1),
      Label3(&Panel1),
      Label6(&Panel1),
      Label7(&Panel1),
      RadioButton1(&Panel1),
      RadioButton2(&Panel1),
      Edit1(&Panel1),
      Edit2(&Panel1),
      Edit3(&Panel1),
      Button4(&Panel1),
      Button5(&Panel1),
      Edit9(&Panel1),
      Label8(&Panel2),
      Label9(&Panel2),
      Label10(&Panel2),
      Edit4(&Panel2),
      Edit5(&Panel2),
      Label11(&Panel3),
      Label12(&Panel3),
      Label13(&Panel3),
      Label14(&Panel3),
      Edit6(&Panel3),
      Edit7(&Panel3),
      Edit8(&Panel3),
      warningLine_(&Panel3, WarningLineTop, ClientWidth),
      horizontalScroll_(Qt::Horizontal, this),
      verticalScroll_(Qt::Vertical, this),
      edits_{nullptr, &Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9} {
  BuildForm();
  BuildSourcePanel();
  BuildParameterPanel();
  BuildResultPanel();
  SetTabOrder();
  ConnectHandlers();
  OfferResults();
  OfferMore();
  // The window starts on the first control of its tab order (its frame shown on activation).
  RadioButton1.setFocus();
}

void TForm1::BuildForm() {
  setObjectName("Form1");
  setWindowTitle(tr("Creat data "));
  setFont(DesignFont(11));
  setAcceptDrops(true);
  // The design's size is the smallest at which nothing overlaps; a smaller screen scrolls.
  setMinimumSize(MinimumClientSize(ClientSize, DesignFrame, AvailableAt(DesignPosition)));
  PlaceOnScreen(*this, DesignPosition, ClientSize);

  PlacePanel(Panel1, "Panel1", 0, Panel1Height);
  PlacePanel(Panel2, "Panel2", Panel1Height, Panel2Height);
  PlacePanel(Panel3, "Panel3", ClientHeight - Panel3Height, Panel3Height);

  Place(Button1, "Button1", Button1Left, ButtonTop, 75, 25);
  Button1.setText(tr("Считать"));
  Place(Button2, "Button2", Button2Left, ButtonTop, 75, 25);
  Button2.setText(tr("Вы&xод"));  // the Latin x: Alt+X
  Place(Button3, "Button3", Button3Left, ButtonTop, 75, 25);
  Button3.setText(tr("Рисовать"));
  Place(Button6, "Button6", Button6Left, ButtonTop, 75, 25);
  Button6.setText(tr("График"));
}

void TForm1::BuildSourcePanel() {
  PlaceLargeLabel(Label1, "Label1", 176, 16, tr("Выберите тип данных"));
  PlaceLabel(Label2, "Label2", 208, 55, tr("x2/a2+y2/b2=1"));
  PlaceLabel(Label3, "Label3", 160, 80, tr("Введите a"));
  PlaceLabel(Label6, "Label6", 256, 80, tr("Введите b"));
  PlaceLabel(Label7, "Label7", 376, 80, tr("Количество точек n"));

  Place(RadioButton1, "RadioButton1", 80, 56, 113, 17);
  RadioButton1.setText(tr("Эллипс"));
  RadioButton1.setChecked(true);
  Place(RadioButton2, "RadioButton2", 80, 144, 113, 17);
  RadioButton2.setText(tr("Из файла"));

  Place(Edit1, "Edit1", 160, 104, 70, 21);
  Edit1.setText(DesignText(SemiAxisAEdit, locale_));
  Place(Edit2, "Edit2", 256, 104, 70, 21);
  Edit2.setText(DesignText(SemiAxisBEdit, locale_));
  Place(Edit3, "Edit3", 368, 104, 70, 21);
  Edit3.setText(DesignText(PointsEdit, locale_));

  Place(Button4, "Button4", 72, 101, 75, 25);
  Button4.setText(tr("Сохранить"));
  Button4.hide();
  Place(Button5, "Button5", 72, 176, 75, 25);
  Button5.setText(tr("Открыть"));
  Button5.hide();
  Place(Edit9, "Edit9", 168, 176, 273, 21);
  Edit9.hide();
}

void TForm1::BuildParameterPanel() {
  PlaceLargeLabel(Label8, "Label8", 200, 8, tr("Введите данные"));
  PlaceLabel(Label9, "Label9", 104, 56, tr("Шаг"));
  PlaceLabel(Label10, "Label10", 336, 56, tr("Минимум ошибки 2-го рода"));

  Place(Edit4, "Edit4", 104, 96, 70, 21);
  Edit4.setText(DesignText(StepEdit, locale_));
  Place(Edit5, "Edit5", 336, 95, 70, 21);
  Edit5.setText(DesignText(ThresholdEdit, locale_));
}

void TForm1::BuildResultPanel() {
  PlaceLabel(Label11, "Label11", 48, 48, tr("Ошибка 1-го рода"));
  PlaceLabel(Label12, "Label12", 216, 48, tr("Ошибка 2-го рода"));
  PlaceLabel(Label13, "Label13", 368, 48, tr("Количество шагов"));
  PlaceLargeLabel(Label14, "Label14", 224, 8, tr("Результат"));

  Place(Edit6, "Edit6", 48, 80, 70, 21);
  Place(Edit7, "Edit7", 216, 80, 70, 21);
  Place(Edit8, "Edit8", 376, 80, 70, 21);
  for (const int edit : {Type1Edit, Type2Edit, MovesEdit}) {
    QLineEdit& result = EditField(edit);
    result.setText(DesignText(edit, locale_));
    result.setEnabled(false);
    // The results are there to be read: their disabled text is the darker grey of classic
    // desktops rather than the style's faint one.
    QPalette palette = result.palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, ResultTextColor);
    result.setPalette(palette);
  }
}

void TForm1::SetTabOrder() {
  const std::array<QWidget*, 17> order = {
      &RadioButton1, &RadioButton2, &Edit1, &Edit2, &Edit3, &Button4, &Button5, &Edit9,  &Edit4,
      &Edit5,        &Button1,      &Edit6, &Edit7, &Edit8, &Button2, &Button3, &Button6};
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1], order[i]);
  // The warning line's offers come last, after the design's controls.
  warningLine_.FollowInTabOrder(order.back());
}

void TForm1::ConnectHandlers() {
  connect(&Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(&Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(&Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(&Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(&Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(&Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  warningLine_.OnBestRectangle = [this] { ShowBestRectangle(); };
  warningLine_.OnRunFromAxes = [this] { RunFromAxes(); };
  // A radio button's handler runs when the button becomes selected, by mouse or by keyboard.
  connect(&RadioButton1, &QRadioButton::toggled, this, [this] { RadioButton1Click(); });
  connect(&RadioButton2, &QRadioButton::toggled, this, [this] { RadioButton2Click(); });
  for (QPushButton* button : {&Button1, &Button2, &Button3, &Button4, &Button5, &Button6})
    button->installEventFilter(this);
  for (QWidget* control : std::initializer_list<QWidget*>{&Edit1, &Edit2, &Edit3, &Edit4, &Edit5,
                                                          &Edit9, &RadioButton1, &RadioButton2})
    control->installEventFilter(this);
  for (QScrollBar* scroll : {&horizontalScroll_, &verticalScroll_}) {
    scroll->setFocusPolicy(Qt::NoFocus);
    // A wheel notch or an arrow moves by a row of controls' height rather than a pixel.
    scroll->setSingleStep(ScrollStep);
    scroll->hide();
    connect(scroll, &QScrollBar::valueChanged, this, [this] { LayOut(size()); });
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // A click hides the focus frame until a key moves the focus again.
  if (event->type() == QEvent::MouseButtonPress) setAttribute(Qt::WA_KeyboardFocusChange, false);
  if (event->type() == QEvent::ShortcutOverride) {
    // A field copies its selection; without one, Ctrl+C goes on to copy the results.
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr && key->matches(QKeySequence::Copy) && !edit->hasSelectedText()) {
      event->ignore();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QPushButton*>(watched);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (button != nullptr && enter && key->modifiers() == Qt::NoModifier) {
      button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

/// The shape a file's reader read, when its exact figures are the whole shape's rather than the
/// run's ring's: a valid shape of more than one ring (holes or other parts). A shape that is no
/// valid polygon runs its ring as a contour, with the contour's warnings.
std::optional<Shape> WholeShapeOf(const Shape& shape) {
  if (RingCountOf(shape) < 2 || ShapeFaultOf(shape)) return std::nullopt;
  return shape;
}

/// The warning that the run took the exterior of the largest part alone, with the shape's counts.
RunWarning PartOfShapeWarning(const Shape& shape) {
  return {WarningKind::PartOfShape,
          Estimate::None,
          {static_cast<double>(LargestPartOf(shape)), static_cast<double>(shape.Parts.size()),
           static_cast<double>(RingCountOf(shape))}};
}

// What Calculate works on off the GUI thread: a copy of the state and of the inputs, and the
// exact errors and the warnings of its result.
struct CalculateJob {
  CalculateJob(const State& state, OptionForm inputs, double angle)
      : Copy(std::make_unique<State>(state)), Form(std::move(inputs)), Angle(angle) {}

  void Run() {
    ContourReadOptions read;
    read.ShiftX = &ShiftX;
    read.ShiftY = &ShiftY;
    read.OnOpened = [this] { FileRead = true; };
    std::optional<Ring> turned;
    Shape readShape;
    if (Angle != 0) {
      // At an angle the contour's points, as they stand, are turned into the frame and then
      // run as a file's, as rectfit-cli's --angle runs them.
      if (Form.RadioButton1) Form.ShowSaveButton();
      turned = TurnedContour(Form, Angle, [this] { FileRead = true; }, {&readShape, &InDegrees});
      Form.RadioButton1 = false;
      read.ShiftToAxes = Form.FromAxes;
    } else {
      read.WholeShape = &readShape;
      read.InDegrees = &InDegrees;
    }
    const Results shown = Calculate(*Copy, Form, read, turned ? &*turned : nullptr);
    const std::optional<Shape> asRead = WholeShapeOf(readShape);
    // At an angle the whole shape turns into the frame with its ring.
    const std::optional<Shape> whole =
        asRead && Angle != 0 ? WholeShapeOf(IntoFrame(*asRead, RotationOf(Angle))) : asRead;
    // The exact figures and the best rectangles are of the whole shape, its lattice from the
    // shape's bounding box, in the run's frame.
    Studied = std::make_shared<const StudiedShape>(
        whole ? StudiedWholeShapeOf(*whole, ShiftX, ShiftY) : StudiedContourOf(*Copy));
    // The best orientation turns the shape as the file has it.
    if (whole) WholeShape = std::make_shared<const Shape>(*asRead);
    const std::optional<ContourPolygon>& polygon = Studied->Polygon;
    HasPolygon = polygon.has_value();
    Exact = ExactErrorsOf(polygon, CurrentBox(*Copy));
    Warnings = CheckRun({*Copy, Copy->MinError2, Copy->SourceKind, shown, Exact,
                         polygon.has_value(), ShiftX, ShiftY});
    if (whole) Warnings.push_back(PartOfShapeWarning(*whole));
    // GeoJSON is longitude and latitude unless it says otherwise: its areas are square degrees.
    if (InDegrees) Warnings.push_back({WarningKind::GeographicCrs, Estimate::None, {}});
  }

  std::unique_ptr<State> Copy;
  OptionForm Form;
  double Angle = 0;  // of the run's frame, in degrees counter-clockwise
  std::shared_ptr<const StudiedShape> Studied;
  std::shared_ptr<const Shape> WholeShape;
  ExactErrors Exact;
  std::vector<RunWarning> Warnings;
  double ShiftX = 0, ShiftY = 0;
  bool FileRead = false;   // the contour file was opened
  bool InDegrees = false;  // a GeoJSON file in longitude and latitude
  bool HasPolygon = false;

  /// Whether a best rectangle exists: the starting rectangle holds the whole contour, so its
  /// type II error is 0 and it lies on every lattice; none exists only without a polygon or
  /// below a threshold of 0.
  bool BestExists() const { return HasPolygon && Copy->MinError2 >= 0; }
};

}  // namespace

void TForm1::Button1Click() {
  RunCalculate();
}

void TForm1::RunFromAxes() {
  fromAxes_ = !fromAxes_;
  warningLine_.ShowFromAxes(fromAxes_);
  RunCalculate();
}

void TForm1::ChooseAngle() {
  QInputDialog dialog(this);
  dialog.setObjectName("AngleDialog");
  dialog.setWindowTitle(tr("Угол"));
  dialog.setLabelText(tr("Угол поворота рамки, градусы против часовой стрелки:"));
  dialog.setTextValue(QString::fromStdString(FormatGeneral(angle_, DecimalSeparator(numbers_))));
  if (dialog.exec() != QDialog::Accepted) return;
  double degrees = 0;
  try {
    degrees = ToReal(dialog.textValue().trimmed().toStdString());
    if (!std::isfinite(degrees)) RaiseFault(InvalidNumericInputText);
  } catch (const std::exception& error) {
    ReportWindowError(dialogs_, error);
    return;
  }
  RunAtAngle(degrees);
}

void TForm1::RunAtAngle(double degrees) {
  angle_ = FrameAngle(degrees);
  RunCalculate();
}

void TForm1::RunCalculate() {
  auto job = std::make_shared<CalculateJob>(state_, Inputs(), angle_);
  std::exception_ptr failure;
  try {
    // Cancelled: nothing changes, as if Calculate had not been pressed.
    if (!background_.Run([job](Dialogs&) { job->Run(); })) return;
  } catch (...) {
    failure = std::current_exception();
  }
  // What the run did stays done, in its order: the Save button, then the results or the error.
  state_ = *job->Copy;
  if (job->Form.Button4Visible) ShowSaveButton();
  try {
    if (failure) std::rethrow_exception(failure);
    for (const int edit : {Type1Edit, Type2Edit, MovesEdit})
      SetResultText(edit, job->Form.Edit.at(static_cast<std::size_t>(edit)));
    ShowExactErrors(job->Exact);
    warnings_ = job->Warnings;
    ranFromAxes_ = job->Form.FromAxes;
    warningLine_.Show(warnings_, locale_, job->BestExists());
    std::vector<std::string> warningLines;
    for (const QString& line : WarningLines())
      warningLines.push_back(line.toStdString());
    details_ = {std::make_shared<const State>(*job->Copy),
                job->Studied,
                job->WholeShape,
                job->Exact,
                job->ShiftX,
                job->ShiftY,
                warningLines,
                job->Angle};
  } catch (const std::exception& error) {
    // A file's fault names the file; a run that failed on the points read names how many.
    if (job->Form.RadioButton1) {
      ReportWindowError(dialogs_, error);
    } else {
      ReportFileError(dialogs_, error, job->Form.OpenDialogFileName,
                      job->FileRead ? job->Copy->PointCount : -1);
    }
  }
}

OptionForm TForm1::Inputs() const {
  OptionForm inputs(numbers_);
  for (const int edit : {SemiAxisAEdit, SemiAxisBEdit, PointsEdit, StepEdit, ThresholdEdit})
    inputs.Edit.at(static_cast<std::size_t>(edit)) = FieldText(edit);
  inputs.RadioButton1 = EllipseSelected();
  inputs.OpenDialogFileName = OpenFileName();
  inputs.FromAxes = fromAxes_;
  inputs.FormatOfName = ReadsFormatOfName();
  return inputs;
}

void TForm1::OfferResults() {
  // The result fields are disabled, so their clicks reach the panel and its menu.
  QAction* copy = addAction(tr("Копировать результаты"), QKeySequence(QKeySequence::Copy));
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopyResults(); });
  Panel3.addAction(copy);
  Panel3.setContextMenuPolicy(Qt::ActionsContextMenu);
}

QString TForm1::ResultsText() const {
  QString text = Edit6.text() + '\t' + Edit7.text() + '\t' + Edit8.text();
  if (!details_.Run) return text;
  // The exact errors follow, empty where they do not exist.
  const std::string separator = DecimalSeparator(numbers_);
  for (const auto& exact : {details_.Exact.Type1, details_.Exact.Type2})
    text += '\t' + (exact ? QString::fromStdString(FormatGeneral(*exact, separator)) : QString());
  for (const QString& line : WarningLines())
    text += '\n' + line;
  return text;
}

QString TForm1::ExactText(const std::optional<double>& value) const {
  return value ? QString::fromStdString(FormatGeneral(*value, DecimalSeparator(numbers_)))
               : QStringLiteral("—");
}

void TForm1::ShowBestRectangle() {
  try {
    if (ShowBest) ShowBest(state_, ranFromAxes_);
  } catch (const std::exception& error) {
    ReportWindowError(dialogs_, error);
  }
}

void TForm1::CopyResults() {
  QGuiApplication::clipboard()->setText(ResultsText());
}

void TForm1::ShowExactErrors(const ExactErrors& exact) {
  Edit6.setToolTip(tr("Оценка: %1    Точно: %2").arg(Edit6.text(), ExactText(exact.Type1)));
  Edit7.setToolTip(tr("Оценка: %1    Точно: %2").arg(Edit7.text(), ExactText(exact.Type2)));
}

void TForm1::Button2Click() {
  close();
}

void TForm1::Button3Click() {
  if (ShowPicture) ShowPicture();
}

void TForm1::Button6Click() {
  if (ShowGraph) ShowGraph();
}

void TForm1::Button4Click() {
  std::string name;
  try {
    const auto chosen = ChooseSaveName(
        dialogs_, [this] { return dialogs_.SaveFile(); }, ContourSaveName);
    if (chosen) {
      name = *chosen;
      WriteContourFile(state_, name);
    }
    // Reached after a cancel and after a complete write; a failed write leaves the button.
    Button4.hide();
  } catch (const std::exception& error) {
    ReportFileError(dialogs_, error, name);
  }
}

void TForm1::Button5Click() {
  // The dialog starts at the file that file mode reads now, however it was chosen.
  const auto chosen = dialogs_.OpenFileFrom(OpenFileName());
  if (!chosen) return;
  SetFieldText(Edit9, QString::fromStdString(*chosen));
}

void TForm1::RadioButton1Click() {
  if (RadioButton1.isChecked()) ShowMode(true);
}

void TForm1::RadioButton2Click() {
  if (RadioButton2.isChecked()) ShowMode(false);
}

void TForm1::ShowMode(bool ellipse) {
  Button5.setVisible(!ellipse);
  Edit9.setVisible(!ellipse);
  Button4.setVisible(false);
  Label3.setVisible(ellipse);
  Label6.setVisible(ellipse);
  Label7.setVisible(ellipse);
  Edit1.setVisible(ellipse);
  Edit2.setVisible(ellipse);
  Edit3.setVisible(ellipse);
}

std::string TForm1::FieldText(int edit) const {
  return EditField(edit).text().toStdString();
}

double TForm1::ToReal(const std::string& text) const {
  // "." is taken besides the locale's separator, as rectfit-cli takes it.
  return OptionToReal(text, numbers_);
}

void TForm1::SetResultText(int edit, const std::string& text) {
  QLineEdit& result = EditField(edit);
  SetFieldText(result, QString::fromStdString(text));
  // An error of 16 digits is wider than its field: the tooltip shows it whole.
  result.setToolTip(result.text());
}

QLineEdit& TForm1::EditField(int edit) const {
  return *edits_.at(static_cast<std::size_t>(edit));
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut(event->size());
}

void TForm1::LayOut(QSize client) {
  // A scroll bar takes room from the other direction, which may then need its own.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  bool across = client.width() < ClientWidth;
  bool down = client.height() < ClientHeight;
  across = across || (down && client.width() - bar < ClientWidth);
  down = down || (across && client.height() - bar < ClientHeight);
  const QSize view(client.width() - (down ? bar : 0), client.height() - (across ? bar : 0));
  const QSize content = view.expandedTo(ClientSize);

  horizontalScroll_.setVisible(across);
  horizontalScroll_.setRange(0, content.width() - view.width());
  horizontalScroll_.setPageStep(view.width());
  horizontalScroll_.setGeometry(0, view.height(), view.width(), bar);
  verticalScroll_.setVisible(down);
  verticalScroll_.setRange(0, content.height() - view.height());
  verticalScroll_.setPageStep(view.height());
  verticalScroll_.setGeometry(view.width(), 0, bar, view.height());

  const QPoint offset(-horizontalScroll_.value(), -verticalScroll_.value());
  const int width = content.width();
  Panel1.setGeometry(QRect(QPoint(0, 0) + offset, QSize(width, Panel1Height)));
  Panel2.setGeometry(QRect(QPoint(0, Panel1Height) + offset, QSize(width, Panel2Height)));
  Panel3.setGeometry(
      QRect(QPoint(0, content.height() - Panel3Height) + offset, QSize(width, Panel3Height)));
  for (const auto& [button, left] :
       {std::pair{&Button1, Button1Left}, std::pair{&Button2, Button2Left},
        std::pair{&Button3, Button3Left}, std::pair{&Button6, Button6Left}})
    button->move(QPoint(left, ButtonTop) + offset);
}

}  // namespace rectfit
