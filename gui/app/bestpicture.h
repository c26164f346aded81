#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <optional>

#include "calculate/state.h"
#include "core/dialogs.h"
#include "core/forminputs.h"
#include "draw/surface.h"
#include "geometry/optimum.h"
#include "report/latticestudy.h"

namespace rectfit {

/// The picture window's drawing of the run in `run` (the contour, the greedy's red rectangle)
/// with the best rectangle that its moves could reach in green, as rectfit-cli --picture
/// --optimum draws it: of the rectangles within the threshold by their exact type II error, the
/// one with the least exact type I error, searched on `shape` (a file's whole shape, or the
/// contour alone). Nothing green when none meets the threshold or there is no simple polygon. The
/// picture asks no question (no moves are drawn); `dialogs` shows what else it says. `shiftToAxes`
/// tells that the run was a run from the axes, so that the picture's replay reads the contour as it
/// did. Raises the errors of the drawing and of the search.
QImage BestRectanglePicture(const State& run, const StudiedShape& shape, bool shiftToAxes,
                            const FormInputs& form, Dialogs& dialogs);

/// BestRectanglePicture's drawing on `surface` (of the picture's size); returns the best
/// rectangle drawn, if any.
std::optional<LatticeRectangle> DrawBestPicture(const State& run, const StudiedShape& shape,
                                                bool shiftToAxes, const FormInputs& form,
                                                Dialogs& dialogs, DrawingSurface& surface);

}  // namespace rectfit
