#pragma once

#include "core/frontierdata.h"
#include "rectfit/rectfit.h"

namespace rectfit {

/// What the frontier plot of `frontier` shows: each bound's least exact type I error beside the
/// greedy series (draw/frontierplot.h draws it).
FrontierPlotData PlotDataOf(const Frontier& frontier);

}  // namespace rectfit
