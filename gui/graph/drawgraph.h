#pragma once

#include <vector>

#include "calculate/state.h"
#include "core/dialogs.h"
#include "core/forminputs.h"
#include "core/point.h"
#include "draw/surface.h"
#include "draw/viewport.h"
#include "engine/runengine.h"

namespace rectfit {

/// The graph window's bitmap at the window's designed size (the panel inside its bevel), which
/// rectfit-cli draws too.
inline constexpr int GraphWidth = 851;
inline constexpr int GraphHeight = 857;

/// What the graph window keeps for itself: its copy of the contour area, its loop counter, its
/// viewport and its plot buffer. The buffer is its own, so the contour arrays keep the contour (a
/// Save after the graph writes the contour). It is sized once, for the most moves a run can make.
struct GraphState {
  GraphState();

  double GraphContourArea = 0;
  Viewport View;
  int Counter = 0;
  /// Point i, 1..PlotCount, lies at x = PlotX[i] = i/N; PlotType1[i] and PlotType2[i] are the
  /// type I and type II errors after move i. Element 0 is unused.
  int PlotCount = 0;
  std::vector<double> PlotX, PlotType1, PlotType2;
};

/// The graph's axes for the points in the plot buffer: the x axis along error 0, the y axis at
/// x = 0, their arrowheads, and the ticks labelled "1", N and "0.1".
void DrawGraphAxes(const GraphState& graph, DrawingSurface& surface, Color color);

/// Both error series of the run that returned `records` (element 0 is record 1): fills the plot
/// buffer, fits the graph's viewport to the type I series and draws the axes, the red type I
/// polyline and the blue type II polyline. A run without moves draws nothing.
void PlotRecords(const std::vector<RunRecord>& records, GraphState& graph, Dialogs& dialogs,
                 DrawingSurface& surface);

/// The graph window's activation: a fresh `surface`, the contour rebuilt from the main window's
/// inputs, the approximation replayed without drawing, then the two series plotted. Raises the
/// errors that end it; what was drawn by then stays on the surface. With `shiftToAxes` a contour
/// file is read as a run from the axes reads it; `held` points stand for the file as in
/// RebuildContour.
void DrawGraph(State& state, GraphState& graph, const FormInputs& form, Dialogs& dialogs,
               DrawingSurface& surface, bool shiftToAxes = false, const Ring* held = nullptr);

}  // namespace rectfit
