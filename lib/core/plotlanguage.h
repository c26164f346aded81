#pragma once

namespace rectfit {

/// The language of a plot's axis titles and legend: the window's, or that of rectfit-cli's
/// --locale.
enum class PlotLanguage { Russian, English };

}  // namespace rectfit
