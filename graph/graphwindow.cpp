#include "graph/graphwindow.h"

#include <QResizeEvent>
#include <QSize>
#include <QString>
#include <memory>

#include "ui/placement.h"

namespace rectfit {

namespace {

// The outer size 861 × 891 of the design, less the frame.
constexpr int ClientWidth = 853;
constexpr int ClientHeight = 859;
// Image1 fills the panel inside its 1-pixel bevel.
constexpr int Bevel = 1;
const QPoint DesignPosition(138, 59);
// BitBtn1 at the top right; a window narrower than the design takes it along.
const QRect CloseGeometry(768, 8, 75, 25);

}  // namespace

TForm3::TForm3(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent)
    : DrawingWindow(state, form, dialogs, parent, tr("&Close"),
                    QSize(ClientWidth - 2 * Bevel, ClientHeight - 2 * Bevel)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(tr("Form3"));
  setSizeGripEnabled(false);
  panel1_.setLineWidth(Bevel);
  bitBtn1_.raise();
  PlaceOnScreen(*this, DesignPosition, QSize(ClientWidth, ClientHeight));
  FollowSize();
}

DrawingWindow::DrawingWork TForm3::Draw() {
  auto graph = std::make_shared<GraphState>(graph_);
  const QSize size = image1_.size();
  return {[graph, size](State& state, const FormInputs& form, Dialogs& dialogs,
                        DrawingSurface& bitmap) {
            // A fresh white bitmap exactly as large as the image is now.
            bitmap = DrawingSurface(size.width(), size.height());
            DrawGraph(state, *graph, form, dialogs, bitmap);
          },
          [this, graph] { graph_ = *graph; }};
}

void TForm3::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FollowSize();
}

void TForm3::FollowSize() {
  // The panel fills the client area and the image the panel; the graph is not redrawn.
  panel1_.setGeometry(rect());
  image1_.setGeometry(panel1_.rect().adjusted(Bevel, Bevel, -Bevel, -Bevel));
  bitBtn1_.setGeometry(KeptInside(CloseGeometry, size()));
}

}  // namespace rectfit
