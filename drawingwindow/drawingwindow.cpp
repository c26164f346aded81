#include "drawingwindow/drawingwindow.h"

#include "drawingwindow/imageexport.h"

#include <QPixmap>
#include <QShowEvent>
#include <QStyle>
#include <exception>
#include <memory>

namespace rectfit {

DrawingWindow::DrawingWindow(State& state, const FormInputs& form, Dialogs& dialogs,
                             QWidget* parent, const QString& closeText, QSize bitmapSize)
    : QDialog(parent),
      state_(state),
      form_(form),
      dialogs_(dialogs),
      panel1_(this),
      image1_(&panel1_),
      bitBtn1_(style()->standardIcon(QStyle::SP_DialogCloseButton), closeText, &panel1_),
      bitmap_(bitmapSize.width(), bitmapSize.height()) {
  setModal(true);
  panel1_.setObjectName(QStringLiteral("Panel1"));
  panel1_.setFrameStyle(QFrame::Panel | QFrame::Raised);
  image1_.setObjectName(QStringLiteral("Image1"));
  image1_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  bitBtn1_.setObjectName(QStringLiteral("BitBtn1"));
  bitBtn1_.setAutoDefault(false);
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
    // Cancelled: the window goes on showing what it showed.
    if (!background_.Run(draw)) return;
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
    ReportError(dialogs_, error);
  }
}

void DrawingWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // The activation runs once the window is up, as the platform's activation event does.
  activationPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (activationPending_) FormActivate();
      },
      Qt::QueuedConnection);
}

void DrawingWindow::ShowBitmap() {
  image1_.setPixmap(QPixmap::fromImage(bitmap_.Image()));
}

}  // namespace rectfit
