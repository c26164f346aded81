#pragma once

#include "cli/drawing/drawingpart.h"

namespace rectfit {

/// The drawing part, opened on first use from its place beside the programs' folder (the same
/// in the build tree as installed). Raises the system's error when it cannot be opened.
DrawingPart& LoadedDrawingPart();

/// Whether this process has opened the drawing part.
bool DrawingPartOpened();

}  // namespace rectfit
