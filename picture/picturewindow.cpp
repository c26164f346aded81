#include "picture/picturewindow.h"

#include <QSize>
#include <QString>

#include "picture/drawpicture.h"

namespace rectfit {

namespace {

// The outer size 861 × 891 of the design, less the frame.
constexpr int ClientWidth = 853;
constexpr int ClientHeight = 859;
constexpr int ImageSize = 850;

}  // namespace

TForm2::TForm2(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent)
    : DrawingWindow(state, form, dialogs, parent, QStringLiteral("Close"),
                    QSize(ImageSize, ImageSize)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Image"));
  move(137, 64);
  resize(ClientWidth, ClientHeight);
  panel1_.setGeometry(0, 0, ClientWidth, ClientHeight);
  image1_.setGeometry(1, 1, ImageSize, ImageSize);
  bitBtn1_.setGeometry(776, 833, 75, 25);
}

void TForm2::Draw() {
  DrawPicture(state_, form_, dialogs_, bitmap_);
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
