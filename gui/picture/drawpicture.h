#pragma once

#include <string_view>
#include <vector>

#include "calculate/state.h"
#include "core/dialogs.h"
#include "core/forminputs.h"
#include "core/point.h"
#include "draw/surface.h"
#include "draw/viewport.h"
#include "geometry/exact.h"

namespace rectfit {

/// The picture window's bitmap: a square of this many pixels, which rectfit-cli draws too.
inline constexpr int PictureSize = 850;

/// The question that the picture window asks on every activation.
inline constexpr std::string_view StepQuestion = "Выводить промежуточный шаг?";

/// Fits the viewport to the bounding rectangle of the contour's points 1 to PointCount.
void FitContour(Viewport& view, const State& state, Dialogs& dialogs);

/// The shape's `rings` other than the run's (holes and other parts) as the contour is drawn, each a
/// closed polyline, moved by −shiftX, −shiftY as the reader moved the run's ring.
void DrawOtherRings(const std::vector<Ring>& rings, double shiftX, double shiftY,
                    const Viewport& view, DrawingSurface& surface);

/// The rings beside the run's ring of a shape that the reader read: none unless it is a valid
/// shape of more than one ring (a shape that is no valid polygon runs its ring as a contour).
std::vector<Ring> OtherRingsOfRead(const Shape& read);

/// One edge of the rectangle `box`, between the values of the two edges that it spans.
void DrawEdge(const Box& box, const Viewport& view, DrawingSurface& surface, Color color,
              Edge edge);

/// The rectangle `box`: left, right, top and bottom edge, in this order.
void DrawRectangle(const Box& box, const Viewport& view, DrawingSurface& surface, Color color);

/// A rectangle in the contour's coordinates, such as the best one of the lattice, drawn over the
/// picture through the viewport of its activation: left, right, top and bottom edge.
void DrawBox(const Viewport& view, DrawingSurface& surface, Color color, const Box& box);

/// The axes through the user's origin with their arrowheads, the unit ticks and their labels.
void DrawAxes(const State& state, const Viewport& view, DrawingSurface& surface, Color color);

/// The picture window's activation: asks whether to draw the moves, rebuilds the contour from
/// the main window's inputs, replays the approximation and draws it on a fresh `surface`
/// through `view`, which it sets afresh and fits to the contour. Raises the errors that end it;
/// what was drawn by then stays on the surface, and the viewport as it was by then. With
/// `shiftToAxes` a contour file is read as a run from the axes reads it; `held` points stand
/// for the file as in RebuildContour. The file's shape's other rings (OtherRingsOfRead) are drawn
/// with the contour and fitted with it, so that the picture shows what the figures are of;
/// `otherRings`, as they stand in the file, stand for them with `held` points.
void DrawPicture(State& state, Viewport& view, const FormInputs& form, Dialogs& dialogs,
                 DrawingSurface& surface, bool shiftToAxes = false, const Ring* held = nullptr,
                 const std::vector<Ring>& otherRings = {});

}  // namespace rectfit
