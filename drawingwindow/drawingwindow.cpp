#include "drawingwindow/drawingwindow.h"

#include "drawingwindow/imageexport.h"

#include <QPixmap>
#include <QShowEvent>
#include <QStyle>
#include <exception>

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

void DrawingWindow::FormActivate() {
  activationPending_ = false;
  try {
    Draw();
  } catch (const std::exception& error) {
    ShowBitmap();
    ReportError(dialogs_, error);
    return;
  }
  ShowBitmap();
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
