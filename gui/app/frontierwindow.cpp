#include "app/frontierwindow.h"

#include <memory>
#include <stdexcept>

#include "app/cancellablesearch.h"
#include "draw/frontierplot.h"
#include "picture/drawpicture.h"
#include "report/latticestudy.h"
#include "ui/placement.h"

namespace rectfit {

namespace {

// The plot inside the panel's bevel, with a row below it for Close.
constexpr int Bevel = 1;
constexpr int CloseRow = 38;
const QSize ClientSize(FrontierPlotWidth + 2 * Bevel, FrontierPlotHeight + 2 * Bevel + CloseRow);
const QRect CloseGeometry(ClientSize.width() - 83, ClientSize.height() - 33, 75, 25);
// Where the picture window opens.
const QPoint DesignPosition(137, 64);

}  // namespace

void DrawBestRectangle(const State& run, const StudiedShape& shape, const Viewport& view,
                       DrawingSurface& bitmap) {
  const LatticeStudy study(run, run, shape, run.Step, {}, CancellableSearch());
  if (study.Best()) DrawBox(view, bitmap, clGreen, study.Best()->Rectangle);
}

FrontierWindow::FrontierWindow(State& state, const TForm1& form1, Dialogs& dialogs, QWidget* parent)
    : DrawingWindow(state, form1, dialogs, parent, tr("&Close"),
                    QSize(FrontierPlotWidth, FrontierPlotHeight), CloseGeometry),
      form1_(form1) {
  setObjectName(QStringLiteral("FrontierWindow"));
  setWindowTitle(tr("Граница ошибок"));
  // On a screen smaller than the plot the window is smaller, the plot scrolls and Close stays
  // within reach.
  PlaceOnScreen(*this, DesignPosition, ClientSize);
  LayOutView();
}

DrawingWindow::DrawingWork FrontierWindow::Draw() {
  const std::shared_ptr<const State> run = form1_.Details().Run;
  const std::shared_ptr<const StudiedShape> shape = form1_.Details().Studied;
  // The window's language: English where the window is, the design's Russian elsewhere.
  const PlotLanguage language =
      form1_.Locale().Language == "en" ? PlotLanguage::English : PlotLanguage::Russian;
  return {[run, shape, language](State&, const FormInputs&, Dialogs&, DrawingSurface& bitmap) {
            if (!run)
              throw std::runtime_error(tr("Результатов ещё нет: нажмите «Считать».").toStdString());
            const LatticeStudy study(*run, *run, *shape, run->Step, DefaultBounds(),
                                     CancellableSearch());
            bitmap = DrawingSurface(FrontierPlotWidth, FrontierPlotHeight);
            DrawFrontierPlot(study.PlotData(), bitmap, language);
          },
          {}};
}

}  // namespace rectfit
