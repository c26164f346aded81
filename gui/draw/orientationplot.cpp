#include "draw/orientationplot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "draw/axes.h"

namespace rectfit {

namespace {

constexpr std::int64_t CrossSize = 5;  // half the width of the answer's cross
constexpr double AngleEnd = 90;        // the angles lie in [0°, 90°)
constexpr double AngleTick = 10;
constexpr double ErrorTick = 0.1;
constexpr int MostErrorTicks = 10;
constexpr int LabelFontSize = 10;

/// The plot's axis titles in one language.
struct OrientationTexts {
  const char* AngleLabel;
  const char* Type1Label;
};
constexpr OrientationTexts RussianTexts = {"Угол, °", "Наименьшая точная ошибка 1-го рода"};
constexpr OrientationTexts EnglishTexts = {"Angle, °", "Least exact type I error"};

const OrientationTexts& TextsIn(PlotLanguage language) {
  return language == PlotLanguage::English ? EnglishTexts : RussianTexts;
}

/// A tick's label: `value` written with six decimals, cut to `digits` of them. Written by
/// to_chars, which owes nothing to the C locale: the drawing part runs under Qt's application,
/// which takes the user's locale, and a Russian one writes a decimal comma.
std::string TickText(double value, int digits) {
  // Six decimals are written before the cut, so that a product such as 3 * 0.1 =
  // 0.30000000000000004 gives "0.300000" and then "0.3".
  constexpr int WrittenDecimals = 6;
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed, WrittenDecimals);
  std::string text(buffer, error == std::errc() ? end : buffer);
  text = text.substr(0, text.find('.') + static_cast<std::size_t>(digits) + (digits > 0 ? 1 : 0));
  if (digits == 0 && !text.empty() && text.back() == '.') text.pop_back();
  return text;
}

void DrawTicks(const PlotFrame& frame, DrawingSurface& surface) {
  const AxesFrame axes = frame.Axes();
  for (double angle = 0; angle <= AngleEnd + 1e-9; angle += AngleTick) {
    const std::int64_t x = frame.X(angle);
    DrawXTick(surface, x, axes.Y0);
    surface.TextOut(x - 6, axes.Y0 + 12, TickText(angle, 0));
  }
  // Ticks stay 0.1 apart up to an axis end of 1 and widen in whole tenths beyond it: an end of 2.5
  // gives ceil(2.5) = 3, so a tick every 0.3.
  const double stride =
      std::max(1.0, std::ceil(frame.YMax() / ErrorTick / MostErrorTicks)) * ErrorTick;
  // Starts at 1 because the angle axis has already labelled the origin.
  for (int m = 1; m * stride <= frame.YMax() + 1e-9; ++m) {
    const std::int64_t y = frame.Y(m * stride);
    DrawYTick(surface, axes.X0, y);
    surface.TextOut(axes.X0 - 40, y - 8, TickText(m * stride, 1));
  }
}

}  // namespace

void DrawOrientationPlot(const OrientationPlotData& data, DrawingSurface& surface,
                         PlotLanguage language) {
  const OrientationTexts& texts = TextsIn(language);
  // Reset restores the default font size, so the size is set after it.
  surface.Reset();
  surface.SetFontSize(LabelFontSize);
  double largest = 0;
  for (const auto& type1 : data.Type1)
    if (type1) largest = std::max(largest, *type1);
  // Rounds up to a whole tenth: 0.23 gives 0.3. The 1e-9 keeps a value a rounding error above a
  // tick from adding another tenth, and with no values the axis still spans 0.1.
  const double yMax = std::max(ErrorTick, std::ceil(largest / ErrorTick - 1e-9) * ErrorTick);
  const PlotFrame frame(surface, AngleEnd, yMax);
  const AxesFrame axes = frame.Axes();
  surface.SetPenColor(clBlack);
  DrawAxisLines(surface, axes);
  DrawTicks(frame, surface);
  const QRect angleBox = surface.TextBox(0, 0, texts.AngleLabel);
  surface.TextOut(axes.Right - angleBox.width(), axes.Y0 + 36, texts.AngleLabel);
  surface.TextOut(axes.X0 - 40, 8, texts.Type1Label);

  surface.SetPenColor(clGreen);
  bool drawing = false;
  for (std::size_t a = 0; a < data.Angles.size() && a < data.Type1.size(); ++a) {
    if (!data.Type1[a]) {
      drawing = false;
      continue;
    }
    const std::int64_t x = frame.X(data.Angles[a]), y = frame.Y(*data.Type1[a]);
    if (drawing) {
      surface.LineTo(x, y);
    } else {
      surface.MoveTo(x, y);
      // LineTo leaves out its end pixel, so this paints just the point itself and an angle between
      // two gaps still shows.
      surface.LineTo(x + 1, y);
      surface.MoveTo(x, y);
      drawing = true;
    }
  }
  if (!data.Answer || *data.Answer >= data.Type1.size() || !data.Type1[*data.Answer]) return;
  const double angle = data.Angles[*data.Answer];
  const std::int64_t x = frame.X(angle), y = frame.Y(*data.Type1[*data.Answer]);
  surface.SetPenColor(clRed);
  surface.MoveTo(x - CrossSize, y - CrossSize);
  // One pixel further than CrossSize, as the end pixel is not painted.
  surface.LineTo(x + CrossSize + 1, y + CrossSize + 1);
  surface.MoveTo(x - CrossSize, y + CrossSize);
  surface.LineTo(x + CrossSize + 1, y - CrossSize - 1);
  // The angle is cut, not rounded: 12.345 shows as 12.34°.
  surface.TextOut(x + 8, y - 24, TickText(angle, 2) + "°");
}

}  // namespace rectfit
