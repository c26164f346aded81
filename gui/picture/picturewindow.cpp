#include "picture/picturewindow.h"

#include <QAction>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <memory>

#include "picture/drawpicture.h"
#include "picture/turnedpicture.h"
#include "ui/placement.h"

namespace rectfit {

namespace {

// The outer size 861 × 891 of the design, less the frame.
constexpr int ClientWidth = 853;
constexpr int ClientHeight = 859;
const QPoint DesignPosition(137, 64);
// BitBtn1 lies at 776, 833 over the image's lower right corner; a smaller window takes it along.
const QRect CloseGeometry(776, 833, 75, 25);

}  // namespace

TForm2::TForm2(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent)
    : DrawingWindow(state, form, dialogs, parent, tr("Close"), QSize(PictureSize, PictureSize),
                    CloseGeometry) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(tr("Image"));
  // On a screen smaller than the design the window is smaller, the picture scrolls and Close
  // stays within reach.
  PlaceOnScreen(*this, DesignPosition, QSize(ClientWidth, ClientHeight));
  LayOutView();
  OfferCloseKey();
  OfferBest();
}

void TForm2::OfferBest() {
  QAction* best = addAction(tr("Лучший прямоугольник"), QKeySequence(Qt::CTRL | Qt::Key_B));
  best->setShortcutContext(Qt::WindowShortcut);
  connect(best, &QAction::triggered, this, [this] { ShowBest(); });
  image1_.addAction(best);
}

void TForm2::ShowBest() {
  if (!DrawBest) return;
  // The best rectangle of the moves lies in the upright frame, which a turned picture does not
  // show: drawn through its viewport it would stand where nothing of it is.
  if (turned_) {
    dialogs_.Message(tr("Лучший прямоугольник рисуется без поворота рамки; под углом его даёт "
                        "«Лучшая ориентация» (Ctrl+O) главного окна.")
                         .toStdString());
    return;
  }
  DrawOver([draw = DrawBest, view = view_](const State& run, DrawingSurface& bitmap) {
    draw(run, view, bitmap);
  });
}

void TForm2::OfferCloseKey() {
  // The graph window's Close carries Alt+C in its label; this one's label is the design's.
  QAction* close = addAction(tr("Close"), QKeySequence(Qt::ALT | Qt::Key_C));
  close->setShortcutContext(Qt::WindowShortcut);
  connect(close, &QAction::triggered, this, [this] { this->close(); });
}

DrawingWindow::DrawingWork TForm2::Draw() {
  auto view = std::make_shared<Viewport>(view_);
  const bool turned = form_.RunAngle() != 0;
  return {[view](State& state, const FormInputs& form, Dialogs& dialogs, DrawingSurface& bitmap) {
            if (form.RunAngle() != 0) {
              DrawTurnedRun(state, form, dialogs, bitmap);
            } else {
              DrawPicture(state, *view, form, dialogs, bitmap);
            }
          },
          [this, view, turned] {
            view_ = *view;
            turned_ = turned;
          }};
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
