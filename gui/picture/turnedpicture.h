#pragma once

#include <optional>
#include <vector>

#include "calculate/state.h"
#include "core/dialogs.h"
#include "core/forminputs.h"
#include "draw/surface.h"
#include "geometry/box.h"
#include "geometry/turnedrectangle.h"

namespace rectfit {

/// The picture of a run in a turned frame, in the input's own coordinates: the contour's points
/// joined in order in black, then each rectangle as a closed polygon in its colour, on a fresh
/// `surface` whose viewport is fitted to the contour and every corner (one scale for both
/// axes, as the picture window fits its own). `otherRings`, the shape's other rings as read, are
/// drawn and fitted with the contour.
void DrawTurnedPicture(const std::vector<Point>& contour,
                       const std::vector<TurnedRectangle>& rectangles, Dialogs& dialogs,
                       DrawingSurface& surface, const std::vector<Ring>& otherRings = {});

/// The picture window's activation at the form's angle: asks whether to draw the moves, runs
/// Calculate on the contour turned into that frame (on `state`), then draws it as
/// DrawTurnedPicture does, in the contour's own coordinates, with `best` (a rectangle of the
/// run's frame) in green when given, and the file's shape's other rings as read.
void DrawTurnedRun(State& state, const FormInputs& form, Dialogs& dialogs, DrawingSurface& surface,
                   const std::optional<Box>& best = std::nullopt);

}  // namespace rectfit
