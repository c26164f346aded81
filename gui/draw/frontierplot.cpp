#include "draw/frontierplot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "draw/axes.h"

namespace rectfit {

namespace {

constexpr std::int64_t CrossSize = 3;  // half the width of a greedy record's cross
constexpr double TickEvery = 0.1;      // the ticks, in errors
constexpr double MostTicks = 50;       // more would be a wider spacing of them
constexpr int LabelFontSize = 10;

/// The plot's texts in one language.
struct FrontierTexts {
  const char* Type2Label;
  const char* Type1Label;
  const char* OptimumLegend;
  const char* GreedyLegend;
};
constexpr FrontierTexts RussianTexts = {"Точная ошибка 2-го рода", "Точная ошибка 1-го рода",
                                        "Наилучший прямоугольник решётки",
                                        "Записи жадного прогона"};
constexpr FrontierTexts EnglishTexts = {"Exact type II error", "Exact type I error",
                                        "Best rectangle of the lattice", "Greedy run's records"};

const FrontierTexts& TextsIn(PlotLanguage language) {
  return language == PlotLanguage::English ? EnglishTexts : RussianTexts;
}

/// The axis's extent: the largest value rounded up to a tick, at least one tick.
double AxisEnd(double largest) {
  return std::max(TickEvery, std::ceil(largest / TickEvery - 1e-9) * TickEvery);
}

/// The label of the tick at `tenths` tenths on an axis of ticks every `stride` tenths.
std::string TickText(double tenths, double stride) {
  if (stride > 1) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, tenths * TickEvery);
    return error == std::errc() ? std::string(text, end) : std::string();
  }
  const auto tick = static_cast<std::int64_t>(tenths);  // at most MostTicks + 1
  if (tick == 0) return "0";
  if (tick % 10 == 0) return std::to_string(tick / 10);
  return "0." + std::to_string(tick % 10);
}

/// Every how many tenths an axis up to `end` has a tick: 1, unless that would make more than
/// MostTicks of them.
double TickStride(double end) {
  return std::max(1.0, std::ceil(end / TickEvery / MostTicks));
}

/// Calls draw(tick, value) for the ticks from `first` (in strides) up to `end`: at most
/// MostTicks + 1 of them, whatever the range.
template <typename Draw>
void ForEachTick(int first, double end, Draw draw) {
  const double stride = TickStride(end);
  for (int m = first; m <= static_cast<int>(MostTicks) + 1; ++m) {
    const double tick = m * stride;
    if (!(tick * TickEvery <= end + 1e-9)) break;
    draw(tick, tick * TickEvery, stride);
  }
}

void DrawTicks(const PlotFrame& frame, DrawingSurface& surface) {
  const AxesFrame axes = frame.Axes();
  ForEachTick(0, frame.XMax(), [&](double tick, double value, double stride) {
    const std::int64_t x = frame.X(value);
    DrawXTick(surface, x, axes.Y0);
    surface.TextOut(x - 6, axes.Y0 + 12, TickText(tick, stride));
  });
  ForEachTick(1, frame.YMax(), [&](double tick, double value, double stride) {
    const std::int64_t y = frame.Y(value);
    DrawYTick(surface, axes.X0, y);
    surface.TextOut(axes.X0 - 40, y - 8, TickText(tick, stride));
  });
}

void DrawLabels(const PlotFrame& frame, DrawingSurface& surface, const FrontierTexts& texts) {
  const AxesFrame axes = frame.Axes();
  const QRect type2 = surface.TextBox(0, 0, texts.Type2Label);
  surface.TextOut(axes.Right - type2.width(), axes.Y0 + 36, texts.Type2Label);
  surface.TextOut(axes.X0 - 40, 8, texts.Type1Label);
}

void DrawCross(DrawingSurface& surface, std::int64_t x, std::int64_t y) {
  surface.MoveTo(x - CrossSize, y - CrossSize);
  surface.LineTo(x + CrossSize + 1, y + CrossSize + 1);
  surface.MoveTo(x - CrossSize, y + CrossSize);
  surface.LineTo(x + CrossSize + 1, y - CrossSize - 1);
}

void DrawOptimum(const FrontierPlotData& data, const PlotFrame& frame, DrawingSurface& surface) {
  surface.SetPenColor(clGreen);
  bool drawing = false;
  for (const auto& point : data.Optimum) {
    if (!point) {
      drawing = false;
      continue;
    }
    const std::int64_t x = frame.X(point->Type2), y = frame.Y(point->Type1);
    if (drawing) {
      surface.LineTo(x, y);
    } else {
      surface.MoveTo(x, y);
      drawing = true;
    }
    // A short mark at each bound, so that lone points show too.
    surface.MoveTo(x, y - 2);
    surface.LineTo(x, y + 3);
    surface.MoveTo(x, y);
  }
}

void DrawGreedy(const FrontierPlotData& data, const PlotFrame& frame, DrawingSurface& surface) {
  surface.SetPenColor(clBlue);
  for (const ErrorPoint& point : data.Greedy)
    DrawCross(surface, frame.X(point.Type2), frame.Y(point.Type1));
}

void DrawLegend(const PlotFrame& frame, DrawingSurface& surface, const FrontierTexts& texts) {
  const AxesFrame axes = frame.Axes();
  const int wide = std::max(surface.TextBox(0, 0, texts.OptimumLegend).width(),
                            surface.TextBox(0, 0, texts.GreedyLegend).width());
  const std::int64_t x = axes.Right - wide - 40;
  const std::int64_t y = axes.Top + 10;
  surface.SetPenColor(clGreen);
  surface.MoveTo(x, y + 8);
  surface.LineTo(x + 30, y + 8);
  surface.SetPenColor(clBlue);
  DrawCross(surface, x + 15, y + 30);
  surface.TextOut(x + 38, y, texts.OptimumLegend);
  surface.TextOut(x + 38, y + 22, texts.GreedyLegend);
}

}  // namespace

void DrawFrontierPlot(const FrontierPlotData& data, DrawingSurface& surface,
                      PlotLanguage language) {
  const FrontierTexts& texts = TextsIn(language);
  surface.Reset();
  surface.SetFontSize(LabelFontSize);
  double xLargest = 0, yLargest = 0;
  for (const auto& point : data.Optimum) {
    if (!point) continue;
    xLargest = std::max(xLargest, point->Type2);
    yLargest = std::max(yLargest, point->Type1);
  }
  for (const ErrorPoint& point : data.Greedy) {
    xLargest = std::max(xLargest, point.Type2);
    yLargest = std::max(yLargest, point.Type1);
  }
  const PlotFrame frame(surface, AxisEnd(xLargest), AxisEnd(yLargest));
  surface.SetPenColor(clBlack);
  DrawAxisLines(surface, frame.Axes());
  DrawTicks(frame, surface);
  DrawLabels(frame, surface, texts);
  DrawGreedy(data, frame, surface);
  DrawOptimum(data, frame, surface);
  DrawLegend(frame, surface, texts);
}

}  // namespace rectfit
