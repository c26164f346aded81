#include "picture/picturewindow.h"

#include <QSize>
#include <QString>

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
    : DrawingWindow(state, form, dialogs, parent, tr("Close"), QSize(ImageSize, ImageSize)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(tr("Image"));
  image1_.setGeometry(1, 1, ImageSize, ImageSize);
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

DrawingWindow::DrawingWork TForm2::Draw() {
  return {[](State& state, const FormInputs& form, Dialogs& dialogs, DrawingSurface& bitmap) {
            DrawPicture(state, form, dialogs, bitmap);
          },
          {}};
}

void TForm2::FormClose() {
  bitmap_ = DrawingSurface(image1_.width(), image1_.height());
  ShowBitmap();
}

void TForm2::done(int result) {
  FormClose();
  QDialog::done(result);
}

}  // namespace rectfit
