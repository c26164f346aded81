#include "picture/picturewindow.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>

#include "picture/drawpicture.h"
#include "ui/placement.h"

namespace rectfit {

namespace {

// The outer size 861 × 891 of the design, less the frame.
constexpr int ClientWidth = 853;
constexpr int ClientHeight = 859;
constexpr int ImageSize = 850;
const QPoint DesignPosition(137, 64);
// BitBtn1 lies at 776, 833 over the image's lower right corner; a smaller window takes it along.
const QRect CloseGeometry(776, 833, 75, 25);

}  // namespace

TForm2::TForm2(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      state_(state),
      form_(form),
      dialogs_(dialogs),
      panel1_(this),
      image1_(&panel1_),
      bitBtn1_(style()->standardIcon(QStyle::SP_DialogCloseButton), tr("Close"), &panel1_),
      bitmap_(ImageSize, ImageSize) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(tr("Image"));
  setModal(true);

  panel1_.setObjectName(QStringLiteral("Panel1"));
  panel1_.setFrameStyle(QFrame::Panel | QFrame::Raised);

  image1_.setObjectName(QStringLiteral("Image1"));
  image1_.setGeometry(1, 1, ImageSize, ImageSize);
  image1_.setAlignment(Qt::AlignLeft | Qt::AlignTop);

  bitBtn1_.setObjectName(QStringLiteral("BitBtn1"));
  bitBtn1_.setAutoDefault(false);
  connect(&bitBtn1_, &QPushButton::clicked, this, [this] { close(); });

  // On a screen smaller than the design the window is smaller and Close stays within reach.
  PlaceOnScreen(*this, DesignPosition, QSize(ClientWidth, ClientHeight));
  FollowSize();
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FollowSize();
}

void TForm2::FollowSize() {
  panel1_.setGeometry(rect());
  bitBtn1_.setGeometry(KeptInside(CloseGeometry, size()));
}

void TForm2::FormActivate() {
  activationPending_ = false;
  try {
    DrawPicture(state_, form_, dialogs_, bitmap_);
  } catch (const std::exception& error) {
    ShowBitmap();
    ReportError(dialogs_, error);
    return;
  }
  ShowBitmap();
}

void TForm2::FormClose() {
  bitmap_ = DrawingSurface(image1_.width(), image1_.height());
  ShowBitmap();
}

void TForm2::showEvent(QShowEvent* event) {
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

void TForm2::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TForm2::ShowBitmap() {
  image1_.setPixmap(QPixmap::fromImage(bitmap_.Image()));
}

}  // namespace rectfit
