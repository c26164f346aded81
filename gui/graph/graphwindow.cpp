#include "graph/graphwindow.h"

#include <QAction>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <memory>

#include "drawingwindow/imageexport.h"
#include "ui/placement.h"

namespace rectfit {

namespace {

// Image1 fills the panel inside its 1-pixel bevel; with it, the outer size 861 × 891 of the
// design less the frame.
constexpr int Bevel = 1;
constexpr int ClientWidth = GraphWidth + 2 * Bevel;
constexpr int ClientHeight = GraphHeight + 2 * Bevel;
const QPoint DesignPosition(138, 59);
// BitBtn1 at the top right; a window narrower than the design takes it along.
const QRect CloseGeometry(768, 8, 75, 25);

}  // namespace

TForm3::TForm3(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent)
    : DrawingWindow(state, form, dialogs, parent, tr("&Close"), QSize(GraphWidth, GraphHeight),
                    CloseGeometry) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(tr("Form3"));
  setSizeGripEnabled(false);
  panel1_.setLineWidth(Bevel);
  PlaceOnScreen(*this, DesignPosition, QSize(ClientWidth, ClientHeight));
  LayOutView();
  OfferDesignSize();
}

DrawingWindow::DrawingWork TForm3::Draw() {
  // The bitmap takes the size of the window's view as it is now; a resize does not redraw.
  return DrawAt(ViewSize());
}

DrawingWindow::DrawingWork TForm3::DrawAt(QSize size) {
  auto graph = std::make_shared<GraphState>(graph_);
  return {[graph, size](State& state, const FormInputs& form, Dialogs& dialogs,
                        DrawingSurface& bitmap) {
            // A fresh white bitmap exactly as large as asked.
            bitmap = DrawingSurface(size.width(), size.height());
            DrawGraph(state, *graph, form, dialogs, bitmap);
          },
          [this, graph] { graph_ = *graph; }};
}

void TForm3::OfferDesignSize() {
  QAction* save = addAction(tr("Сохранить в размере rectfit-cli…"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  save->setShortcutContext(Qt::WindowShortcut);
  connect(save, &QAction::triggered, this, [this] { SaveDesignSize(); });
  image1_.addAction(save);
}

void TForm3::SaveDesignSize() {
  // Drawn aside: the window's plot buffer and its bitmap stay as they are.
  const QSize design(GraphWidth, GraphHeight);
  if (const auto bitmap = DrawAside(DrawAt(design), design)) SaveImage(bitmap->Image(), dialogs_);
}

}  // namespace rectfit
