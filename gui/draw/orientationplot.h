#pragma once

#include "core/orientationdata.h"
#include "core/plotlanguage.h"
#include "draw/surface.h"

namespace rectfit {

/// The orientation plot's bitmap, the frontier plot's size.
inline constexpr int OrientationPlotWidth = 850;
inline constexpr int OrientationPlotHeight = 600;

/// The plot on a fresh `surface`: the angle from 0° to 90° across with ticks every 10°, the
/// least type I error up from 0 with ticks every tenth, the angles as a green line (broken
/// where an angle has no rectangle), the answer as a red cross with its angle written beside.
/// Its axis titles are in `language`.
void DrawOrientationPlot(const OrientationPlotData& data, DrawingSurface& surface,
                         PlotLanguage language = PlotLanguage::Russian);

}  // namespace rectfit
