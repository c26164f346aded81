#pragma once

#include "core/frontierdata.h"
#include "core/plotlanguage.h"
#include "draw/surface.h"

namespace rectfit {

/// The frontier plot's bitmap.
inline constexpr int FrontierPlotWidth = 850;
inline constexpr int FrontierPlotHeight = 600;

/// The plot on a fresh `surface`: both axes from 0, labelled with their errors and ticks every
/// tenth, the optimal frontier as a green line (broken where a bound has no rectangle), the
/// greedy records as blue crosses, and a legend at the top right, its texts in `language`.
void DrawFrontierPlot(const FrontierPlotData& data, DrawingSurface& surface,
                      PlotLanguage language = PlotLanguage::Russian);

}  // namespace rectfit
