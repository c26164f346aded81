/*
 * Shows the picture of the last run with its best rectangle and, in a row below, the figures. Draw
 * hands over two callbacks: the first draws the bitmap and composes the text, the second puts that
 * text into the label, and a shared string carries it between them. The label shares the panel
 * with Close, so it is placed again after each resize.
 */
#include "app/bestwindow.h"

#include <QResizeEvent>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/bestfigures.h"
#include "app/bestpicture.h"
#include "checks/runboxes.h"
#include "picture/drawpicture.h"
#include "ui/placement.h"

namespace rectfit {

namespace {

// The picture inside the panel's bevel, with a row below it for the figures and Close.
constexpr int Bevel = 1;
constexpr int FiguresRow = 38;
const QSize ClientSize(PictureSize + 2 * Bevel, PictureSize + 2 * Bevel + FiguresRow);
// 83 is the button's 75 pixels plus a margin of 8, and 33 its 25 plus 8. ClientSize must stay
// defined above, since these rectangles are computed from it.
const QRect CloseGeometry(ClientSize.width() - 83, ClientSize.height() - 33, 75, 25);
const QRect FiguresGeometry(8, ClientSize.height() - 33, ClientSize.width() - 100, 25);
constexpr int FiguresGap = 8;
// Where the picture window opens, a little lower and to the right.
const QPoint DesignPosition(160, 80);

}  // namespace

BestRectangleWindow::BestRectangleWindow(State& state, const TForm1& form1, Dialogs& dialogs,
                                         QWidget* parent)
    : DrawingWindow(state, form1, dialogs, parent, tr("&Close"), QSize(PictureSize, PictureSize),
                    CloseGeometry),
      form1_(form1),
      figures_(&panel1_) {
  setObjectName(QStringLiteral("BestPicture"));
  setWindowTitle(QCoreApplication::translate("WarningLine", "лучший прямоугольник"));
  figures_.setObjectName(QStringLiteral("BestFigures"));
  figures_.setAutoFillBackground(true);
  figures_.raise();
  PlaceOnScreen(*this, DesignPosition, ClientSize);
  LayOutView();
  PlaceFigures();
}

DrawingWindow::DrawingWork BestRectangleWindow::Draw() {
  // The shared pointers are copied here, so the work keeps this run and shape alive even if the
  // main window lets go of them.
  const std::shared_ptr<const State> run = form1_.Details().Run;
  const std::shared_ptr<const StudiedShape> shape = form1_.Details().Studied;
  const bool fromAxes = form1_.RunsFromAxes();
  const QLocale locale = form1_.WindowLocale();
  auto figures = std::make_shared<QString>();
  // The previous figures go at once, so they don't stand beside a new drawing in progress.
  figures_.clear();
  return {[run, shape, fromAxes, locale, figures](State&, const FormInputs& form, Dialogs& dialogs,
                                                  DrawingSurface& bitmap) {
            if (!run)
              throw std::runtime_error(tr("Результатов ещё нет: нажмите «Считать».").toStdString());
            bitmap = DrawingSurface(PictureSize, PictureSize);
            const std::optional<LatticeRectangle> best =
                DrawBestPicture(*run, *shape, fromAxes, form, dialogs, bitmap);
            *figures =
                best ? BestFiguresText(*run, *best, locale) : tr("Лучшего прямоугольника нет.");
          },
          [this, figures] {
            figures_.setText(*figures);
            figures_.setToolTip(*figures);
          }};
}

void BestRectangleWindow::resizeEvent(QResizeEvent* event) {
  // The base class goes first, because PlaceFigures measures the view and Close as they then are.
  DrawingWindow::resizeEvent(event);
  PlaceFigures();
}

void BestRectangleWindow::PlaceFigures() {
  // Above the scroll bar that a window smaller than the picture shows, on the panel's colour.
  const QSize image = image1_.size();
  const QRect view = view_.geometry();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const bool down = image.height() > view.height();
  // A vertical bar can itself cause a horizontal one: a 600-pixel image fits a view 610 wide, but
  // a 16-pixel bar leaves only 594.
  const bool across = image.width() > view.width() || (down && image.width() > view.width() - bar);
  QRect place = KeptInside(FiguresGeometry, size() - QSize(0, across ? bar : 0));
  // Left of Close, which keeps its place at the right.
  place.setRight(std::min(place.right(), bitBtn1_.geometry().left() - FiguresGap));
  figures_.setGeometry(place);
  bitBtn1_.raise();
}

}  // namespace rectfit
