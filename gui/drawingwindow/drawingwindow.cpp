#include "drawingwindow/drawingwindow.h"

#include "drawingwindow/filemessage.h"
#include "drawingwindow/imageexport.h"
#include "ui/placement.h"
#include "ui/windowerrors.h"

#include <QKeyEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <exception>
#include <memory>

namespace rectfit {

DrawingWindow::DrawingWindow(State& state, const FormInputs& form, Dialogs& dialogs,
                             QWidget* parent, const QString& closeText, QSize bitmapSize,
                             QRect closeGeometry)
    : QDialog(parent),
      state_(state),
      form_(form),
      dialogs_(dialogs),
      panel1_(this),
      view_(&panel1_),
      image1_(&panel1_),
      bitBtn1_(style()->standardIcon(QStyle::SP_DialogCloseButton), closeText, &panel1_),
      bitmap_(bitmapSize.width(), bitmapSize.height()),
      closeGeometry_(closeGeometry) {
  setModal(true);
  panel1_.setObjectName(QStringLiteral("Panel1"));
  panel1_.setFrameStyle(QFrame::Panel | QFrame::Raised);
  view_.setObjectName(QStringLiteral("View"));
  view_.setFrameShape(QFrame::NoFrame);
  view_.setWidget(&image1_);
  // The view scrolls by keyboard once Tab reaches it; the window starts on Close.
  view_.setFocusPolicy(Qt::TabFocus);
  image1_.setObjectName(QStringLiteral("Image1"));
  image1_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image1_.resize(bitmapSize);
  bitBtn1_.setObjectName(QStringLiteral("BitBtn1"));
  bitBtn1_.setAutoDefault(false);
  bitBtn1_.raise();
  QWidget::setTabOrder(&bitBtn1_, &view_);
  bitBtn1_.installEventFilter(this);
  connect(&bitBtn1_, &QPushButton::clicked, this, [this] { close(); });
  OfferImage(
      *this, image1_, [this] { return bitmap_.Image(); }, dialogs_);
}

namespace {

// What a drawing works on off the GUI thread: copies of the state, the inputs and the bitmap.
struct DrawingJob {
  DrawingJob(const State& state, const FormInputs& form, const DrawingSurface& bitmap)
      : Copy(std::make_unique<State>(state)), Form(form), Bitmap(bitmap) {}

  std::unique_ptr<State> Copy;
  FormSnapshot Form;
  DrawingSurface Bitmap;
};

}  // namespace

void DrawingWindow::FormActivate() {
  activationPending_ = false;
  const DrawingWork work = Draw();
  auto job = std::make_shared<DrawingJob>(state_, form_, bitmap_);
  std::exception_ptr failure;
  try {
    const auto draw = [job, draw = work.Draw](Dialogs& dialogs) {
      draw(*job->Copy, job->Form, dialogs, job->Bitmap);
    };
    if (!background_.Run(draw)) {
      DrawingCancelled();
      return;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // What the drawing did stays done, and the bitmap shows as far as it was drawn.
  state_ = *job->Copy;
  bitmap_ = job->Bitmap;
  if (work.Keep) work.Keep();
  ShowBitmap();
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    ReportFileError(dialogs_, error, job->Form.EllipseSelected() ? "" : job->Form.OpenFileName());
    // A drawing that failed leaves nothing to look at or to save.
    close();
  }
}

void DrawingWindow::DrawOver(const std::function<void(const State&, DrawingSurface&)>& draw) {
  auto job = std::make_shared<DrawingJob>(state_, form_, bitmap_);
  try {
    if (!background_.Run([job, draw](Dialogs&) { draw(*job->Copy, job->Bitmap); })) return;
  } catch (const std::exception& error) {
    ReportWindowError(dialogs_, error);
    return;
  }
  bitmap_ = job->Bitmap;
  ShowBitmap();
}

std::optional<DrawingSurface> DrawingWindow::DrawAside(const DrawingWork& work, QSize size) {
  auto job =
      std::make_shared<DrawingJob>(state_, form_, DrawingSurface(size.width(), size.height()));
  try {
    const auto draw = [job, draw = work.Draw](Dialogs& dialogs) {
      draw(*job->Copy, job->Form, dialogs, job->Bitmap);
    };
    if (!background_.Run(draw)) return std::nullopt;
  } catch (const std::exception& error) {
    ReportWindowError(dialogs_, error);
    return std::nullopt;
  }
  return job->Bitmap;
}

void DrawingWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // Each showing starts on Close, where Enter closes the window as a person expects.
  bitBtn1_.setFocus();
  // The activation runs once the window is up, as the platform's activation event does.
  activationPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (activationPending_) FormActivate();
      },
      Qt::QueuedConnection);
}

void DrawingWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutView();
}

void DrawingWindow::LayOutView() {
  panel1_.setGeometry(rect());
  const int bevel = panel1_.lineWidth();
  view_.setGeometry(panel1_.rect().adjusted(bevel, bevel, -bevel, -bevel));
  PlaceClose();
}

void DrawingWindow::PlaceClose() {
  // Within what the view shows, so that Close covers neither scroll bar. The bars are those the
  // view shows as needed: one takes room from the other direction, which may then need its own.
  const QRect view = view_.geometry();
  const QSize image = image1_.size();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  bool across = image.width() > view.width();
  bool down = image.height() > view.height();
  across = across || (down && image.width() > view.width() - bar);
  down = down || (across && image.height() > view.height() - bar);
  bitBtn1_.setGeometry(
      KeptInside(closeGeometry_, size() - QSize(down ? bar : 0, across ? bar : 0)));
}

bool DrawingWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &bitBtn1_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && key->modifiers() == Qt::NoModifier) {
      bitBtn1_.click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void DrawingWindow::ShowBitmap() {
  image1_.setPixmap(QPixmap::fromImage(bitmap_.Image()));
  image1_.resize(bitmap_.Image().size());
  PlaceClose();
}

}  // namespace rectfit
