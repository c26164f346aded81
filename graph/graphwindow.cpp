#include "graph/graphwindow.h"

#include <QResizeEvent>
#include <QSize>
#include <QString>

namespace rectfit {

namespace {

// The outer size 861 × 891 of the design, less the frame.
constexpr int ClientWidth = 853;
constexpr int ClientHeight = 859;
// Image1 fills the panel inside its 1-pixel bevel.
constexpr int Bevel = 1;

}  // namespace

TForm3::TForm3(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent)
    : DrawingWindow(state, form, dialogs, parent, QStringLiteral("&Close"),
                    QSize(ClientWidth - 2 * Bevel, ClientHeight - 2 * Bevel)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Form3"));
  setSizeGripEnabled(false);
  panel1_.setLineWidth(Bevel);
  bitBtn1_.setGeometry(768, 8, 75, 25);
  bitBtn1_.raise();
  move(138, 59);
  resize(ClientWidth, ClientHeight);
  FollowSize();
}

void TForm3::Draw() {
  // A fresh white bitmap exactly as large as the image is now.
  bitmap_ = DrawingSurface(image1_.width(), image1_.height());
  DrawGraph(state_, graph_, form_, dialogs_, bitmap_);
}

void TForm3::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FollowSize();
}

void TForm3::FollowSize() {
  // The panel fills the client area and the image the panel; the graph is not redrawn.
  panel1_.setGeometry(rect());
  image1_.setGeometry(panel1_.rect().adjusted(Bevel, Bevel, -Bevel, -Bevel));
}

}  // namespace rectfit
