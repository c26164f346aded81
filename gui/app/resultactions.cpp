// The main window's actions beyond its buttons: the details box, the records table, the frontier,
// About, the file given on the command line, and the mouse wheel.
#include <QFileInfo>
#include <QKeySequence>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "app/bestfigures.h"
#include "app/cancellablesearch.h"
#include "app/mainwindow.h"
#include "calculate/fieldconversion.h"
#include "checks/runboxes.h"
#include "core/fault.h"
#include "core/realformat.h"
#include "core/savename.h"
#include "core/version.h"
#include "drawingwindow/filemessage.h"
#include "geometry/best.h"
#include "geometry/exact.h"
#include "geometry/orientation.h"
#include "io/atomicfile.h"
#include "report/latticestudy.h"
#include "report/records.h"
#include "ui/qtlocale.h"
#include "ui/windowerrors.h"

namespace rectfit {

namespace {

/// The licence that the program is given under.
constexpr const char* LicenceName = "BSD-3-Clause";

}  // namespace

void TForm1::AddPanelAction(const QString& text, const QKeySequence& key,
                            const std::function<void()>& handler) {
  // The window owns the action; the result panel shows it in its context menu.
  QAction* action = addAction(text, key);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, handler);
  Panel3.addAction(action);
}

void TForm1::OfferMore() {
  AddPanelAction(tr("Подробно…"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { ShowDetails(); });
  AddPanelAction(tr("Сохранить записи (CSV)…"), QKeySequence(Qt::CTRL | Qt::Key_R),
                 [this] { SaveRecords(); });
  AddPanelAction(tr("Граница ошибок…"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    // No window without a run to plot: it would open blank.
    if (!details_.Run) {
      dialogs_.Message(tr("Результатов ещё нет: нажмите «Считать».").toStdString());
    } else if (ShowFrontier) {
      ShowFrontier();
    }
  });
  AddPanelAction(tr("Лучшая ориентация…"), QKeySequence(Qt::CTRL | Qt::Key_O),
                 [this] { ShowBestOrientation(); });
  AddPanelAction(tr("Угол…"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] { ChooseAngle(); });
  AddPanelAction(tr("Лучший прямоугольник вообще…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
                 [this] { ShowBestAtAll(); });
  AddPanelAction(tr("О программе"), QKeySequence(QKeySequence::HelpContents),
                 [this] { ShowAbout(); });
}

void TForm1::ShowDetails() {
  if (!details_.Run) {
    dialogs_.Message(tr("Результатов ещё нет: нажмите «Считать».").toStdString());
    return;
  }
  const std::string separator = DecimalSeparator(NumberLocaleOf(locale_));
  const auto number = [&](double value) {
    return QString::fromStdString(FormatGeneral(value, separator));
  };
  const auto exact = [&](const std::optional<double>& value) {
    return value ? number(*value) : QStringLiteral("—");
  };
  const auto box = [&](double dx, double dy) {
    const State& run = *details_.Run;
    return QStringLiteral("[%1; %2] × [%3; %4]")
        .arg(number(run.BoxXMin + dx), number(run.BoxXMax + dx), number(run.BoxYMin + dy),
             number(run.BoxYMax + dy));
  };
  QStringList lines;
  lines
      << tr("Ошибка 1-го рода: оценка %1, точно %2").arg(Edit6.text(), exact(details_.Exact.Type1))
      << tr("Ошибка 2-го рода: оценка %1, точно %2").arg(Edit7.text(), exact(details_.Exact.Type2))
      << tr("Количество шагов: %1").arg(Edit8.text()) << tr("Прямоугольник: %1").arg(box(0, 0));
  if (details_.Angle != 0) {
    // The rectangle of a turned frame, as its corners in the contour's own coordinates.
    const State& run = *details_.Run;
    const Box unshifted{run.BoxXMin + details_.ShiftX, run.BoxXMax + details_.ShiftX,
                        run.BoxYMin + details_.ShiftY, run.BoxYMax + details_.ShiftY};
    QStringList corners;
    for (const Point& corner : CornersOf(unshifted, RotationOf(details_.Angle)))
      corners << QStringLiteral("(%1; %2)").arg(number(corner.X), number(corner.Y));
    lines << tr("Угол: %1°").arg(number(details_.Angle))
          << tr("Вершины: %1").arg(corners.join(' '));
  } else if (details_.ShiftX != 0 || details_.ShiftY != 0) {
    lines << tr("В координатах файла: %1").arg(box(details_.ShiftX, details_.ShiftY));
  }
  lines << BestDetails();
  for (const std::string& warning : details_.Warnings)
    lines << QString::fromStdString(warning);
  dialogs_.Message(lines.join('\n').toStdString());
}

QStringList TForm1::BestDetails() {
  // Searched off the GUI thread: a fine lattice takes a while.
  auto best = std::make_shared<std::optional<LatticeRectangle>>();
  const std::shared_ptr<const State> run = details_.Run;
  const std::shared_ptr<const StudiedShape> shape = details_.Studied;
  try {
    const bool done = background_.Run([best, run, shape](Dialogs&) {
      *best = LatticeStudy(*run, *run, *shape, run->Step, {}, CancellableSearch()).Best();
    });
    if (!done) return {};
  } catch (const std::exception& error) {
    return {tr("Лучший прямоугольник не найден: %1")
                .arg(QString::fromStdString(DisplayText(ErrorMessage(error))))};
  }
  if (!*best) return {tr("Лучшего прямоугольника нет.")};
  const Box& r = (*best)->Rectangle;
  const std::string separator = DecimalSeparator(numbers_);
  const auto number = [&](double value) {
    return QString::fromStdString(FormatGeneral(value, separator));
  };
  return {tr("Лучший прямоугольник: [%1; %2] × [%3; %4]")
              .arg(number(r.XMin), number(r.XMax), number(r.YMin), number(r.YMax)),
          BestFiguresText(*run, **best, locale_)};
}

void TForm1::ShowBestOrientation() {
  if (!details_.Run) {
    dialogs_.Message(tr("Результатов ещё нет: нажмите «Считать».").toStdString());
    return;
  }
  // The contour in its own coordinates, as rectfit-cli turns it: a run at an angle turned it
  // into its frame.
  const std::shared_ptr<const State> run = details_.Run;
  const Rotation frame = RotationOf(details_.Angle);
  std::vector<Point> points;
  for (int i = 1; i <= run->PointCount; ++i) {
    const Point inFrame{run->PointX[i] + details_.ShiftX, run->PointY[i] + details_.ShiftY};
    points.push_back(details_.Angle == 0 ? inFrame : OutOfFrame(inFrame, frame));
  }
  // A file's whole shape turns whole, as rectfit-cli turns it.
  const std::shared_ptr<const Shape> shape = details_.WholeShape;
  auto report = std::make_shared<OrientationReport>();
  try {
    const bool done = background_.Run([report, points, shape, run](Dialogs&) {
      OrientationOptions options;
      options.Optimum = CancellableSearch();
      *report = shape ? BestOrientation(*shape, run->Step, run->MinError2, options)
                      : BestOrientation(points, run->Step, run->MinError2, options);
    });
    if (!done) return;
  } catch (const std::exception& error) {
    ReportError(dialogs_, error);
    return;
  }
  if (!report->Best) {
    dialogs_.Message(
        tr("Лучшей ориентации нет: ни один прямоугольник не укладывается в порог.").toStdString());
    return;
  }
  const OrientationTry& best = report->Tried[*report->Best];
  const std::string separator = DecimalSeparator(numbers_);
  const auto number = [&](double value) {
    return QString::fromStdString(FormatGeneral(value, separator));
  };
  const LatticeMoves& moves = best.Best->Moves;
  const Box& box = best.Best->Rectangle;
  const Box unshifted{box.XMin + best.Shift.X, box.XMax + best.Shift.X, box.YMin + best.Shift.Y,
                      box.YMax + best.Shift.Y};
  QStringList corners;
  for (const Point& corner : CornersOf(unshifted, RotationOf(best.Degrees)))
    corners << QStringLiteral("(%1; %2)").arg(number(corner.X), number(corner.Y));
  const QStringList lines = {
      tr("Лучшая ориентация: %1° (углов: %2)").arg(number(best.Degrees)).arg(report->Tried.size()),
      tr("Ошибка 1-го рода %1, 2-го рода %2, шагов %3.")
          .arg(number(best.Best->Type1), number(best.Best->Type2))
          .arg(moves.I + moves.J + moves.K + moves.L),
      tr("Вершины: %1").arg(corners.join(' '))};
  // The angle found is offered as the angle to run at.
  if (dialogs_.AskYesNo((lines.join('\n') + "\n\n" + tr("Считать под этим углом?")).toStdString()))
    RunAtAngle(best.Degrees);
}

void TForm1::ShowBestAtAll() {
  if (!details_.Run) {
    dialogs_.Message(tr("Результатов ещё нет: нажмите «Считать».").toStdString());
    return;
  }
  // Searched off the GUI thread, as rectfit-cli --best searches it: every position of the edges.
  const std::shared_ptr<const State> run = details_.Run;
  const std::shared_ptr<const StudiedShape> shape = details_.Studied;
  auto fit = std::make_shared<std::optional<BestFit>>();
  try {
    const bool done = background_.Run([fit, run, shape](Dialogs&) {
      BestOptions options;
      options.Limits = CancellableSearch();
      // The run's records start the search, as they start rectfit-cli's.
      if (shape->Polygon)
        *fit = FindBestFit(*shape->Polygon, run->MinError2,
                           RecordBoxes(StartBox(*run), run->ChosenEdge, run->Step, run->StepCount),
                           options);
    });
    if (!done) return;
  } catch (const std::exception& error) {
    ReportError(dialogs_, error);
    return;
  }
  if (!*fit) {
    dialogs_.Message(
        tr("Лучшего прямоугольника нет: ни один не укладывается в порог.").toStdString());
    return;
  }
  const std::string separator = DecimalSeparator(numbers_);
  const auto number = [&](double value) {
    return QString::fromStdString(FormatGeneral(value, separator));
  };
  const Box& r = (*fit)->Rectangle;
  const double dx = details_.ShiftX, dy = details_.ShiftY;
  const QStringList lines = {
      tr("Лучший прямоугольник вообще: [%1; %2] × [%3; %4]")
          .arg(number(r.XMin + dx), number(r.XMax + dx), number(r.YMin + dy), number(r.YMax + dy)),
      tr("Ошибка 1-го рода %1, 2-го рода %2; ни один прямоугольник в пороге не ниже %3.")
          .arg(number((*fit)->Type1), number((*fit)->Type2), number((*fit)->LowerBound))};
  dialogs_.Message(lines.join('\n').toStdString());
}

void TForm1::SaveRecords() {
  std::string name;
  try {
    if (!details_.Run) {
      dialogs_.Message(tr("Результатов ещё нет: нажмите «Считать».").toStdString());
      return;
    }
    const auto chosen = ChooseSaveName(
        dialogs_, [this] { return dialogs_.SaveTableFile(); },
        [](std::string_view given) { return WithSuffix(given, ".csv"); });
    if (!chosen) return;
    // The same bytes and the same replacement as rectfit-cli's --records.
    const State& run = *details_.Run;
    name = *chosen;
    WriteFileAtomically(
        name, RecordsCsv(run, run, details_.Studied->Polygon, details_.ShiftX, details_.ShiftY));
  } catch (const std::exception& error) {
    ReportFileError(dialogs_, error, name);
  }
}

void TForm1::ShowAbout() {
  const QString text = QString::fromUtf8(VersionText.data(), static_cast<int>(VersionText.size())) +
                       '\n' + tr("Аппроксимация замкнутого контура прямоугольником") + '\n' +
                       tr("Лицензия: %1").arg(QString::fromLatin1(LicenceName));
  dialogs_.Message(text.toStdString());
}

void TForm1::StartWithFile(const std::string& name) {
  RadioButton2.setChecked(true);
  // The first control of file mode's tab order, as the keyboard reaches the selected radio.
  RadioButton2.setFocus();
  // The Open dialog confirms a full path; the name is read only when a run asks for it.
  const QString path = QFileInfo(QString::fromStdString(name)).absoluteFilePath();
  Edit9.setText(path);
  Edit9.setCursorPosition(0);
}

namespace {

/// The one local file that `data` carries, if it carries exactly one.
std::optional<QString> DroppedFile(const QMimeData* data) {
  if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile())
    return std::nullopt;
  return data->urls().front().toLocalFile();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  StartWithFile(file->toStdString());
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Activating a window hides the focus frame until a key moves the focus; at the start the
  // frame shows where the keyboard is, so that a stray Enter or Space is not a surprise.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || startFocusShown_) return;
  startFocusShown_ = true;
  setAttribute(Qt::WA_KeyboardFocusChange);
  if (QWidget* focused = focusWidget()) focused->update();
}

void TForm1::wheelEvent(QWheelEvent* event) {
  QScrollBar& scroll = verticalScroll_.isVisible() ? verticalScroll_ : horizontalScroll_;
  if (!scroll.isVisible()) {
    QWidget::wheelEvent(event);
    return;
  }
  QCoreApplication::sendEvent(&scroll, event);
}

}  // namespace rectfit
