#include "draw/surface.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

namespace rectfit {

namespace {

// Clipping multiplies coordinates of up to 2^41 by each other, beyond 64 bits.
__extension__ typedef __int128 Wide;

/// Labels are measured and drawn at 96 dots per inch, so 15 points are 20 pixels.
constexpr int DotsPerMeter = 3780;

Wide FloorDiv(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

Wide CeilDiv(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

std::int64_t Limited(std::int64_t v) {
  return std::clamp(v, -DrawingSurface::CoordinateLimit, DrawingSurface::CoordinateLimit);
}

/// A pixel coordinate given as a real, truncated toward zero.
std::int64_t TruncateCoordinate(double v) {
  constexpr auto limit = static_cast<double>(DrawingSurface::CoordinateLimit);
  if (std::isnan(v)) return 0;
  if (v <= -limit) return -DrawingSurface::CoordinateLimit;
  if (v >= limit) return DrawingSurface::CoordinateLimit;
  return static_cast<std::int64_t>(v);
}

/// A line's pixels, one per step k = 0 .. count - 1 along the major axis: the major coordinate
/// is majorStart + majorSign·k, the minor one minorStart + minorSign·f(k) with
/// f(k) = floor((2k·rise + count) / (2·count)), the nearest whole offset with halves rounded
/// away from the start.
struct Raster {
  Wide majorStart, minorStart;
  int majorSign, minorSign;
  Wide count, rise;
};

/// The steps whose major coordinate lies in [0, size - 1], narrowed from [lo, hi].
void ClipMajor(const Raster& r, Wide size, Wide& lo, Wide& hi) {
  if (r.majorSign > 0) {
    lo = std::max(lo, -r.majorStart);
    hi = std::min(hi, size - 1 - r.majorStart);
  } else {
    lo = std::max(lo, r.majorStart - (size - 1));
    hi = std::min(hi, r.majorStart);
  }
}

/// The steps whose minor coordinate lies in [0, size - 1]; f is monotone, so they form a range.
void ClipMinor(const Raster& r, Wide size, Wide& lo, Wide& hi) {
  if (r.rise == 0) {
    if (r.minorStart < 0 || r.minorStart > size - 1) hi = lo - 1;
    return;
  }
  const Wide low = r.minorSign > 0 ? -r.minorStart : r.minorStart - (size - 1);
  const Wide high = r.minorSign > 0 ? size - 1 - r.minorStart : r.minorStart;
  // f(k) >= low  <=>  k >= ceil((2n·low - n) / 2a);  f(k) <= high  <=>  k < (2n·high + n) / 2a.
  lo = std::max(lo, CeilDiv(2 * r.count * low - r.count, 2 * r.rise));
  hi = std::min(hi, CeilDiv(2 * r.count * high + r.count, 2 * r.rise) - 1);
}

}  // namespace

QRgb ToRgb(Color color) {
  const int red = static_cast<int>(color.Value & 0xFF);
  const int green = static_cast<int>((color.Value >> 8) & 0xFF);
  const int blue = static_cast<int>((color.Value >> 16) & 0xFF);
  return qRgb(red, green, blue);
}

DrawingSurface::DrawingSurface(int width, int height)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32) {
  image_.setDotsPerMeterX(DotsPerMeter);
  image_.setDotsPerMeterY(DotsPerMeter);
  Reset();
}

void DrawingSurface::Reset() {
  image_.fill(Qt::white);
  pen_ = clBlack;
  fontSize_ = DefaultFontSize;
  penX_ = penY_ = 0;
}

void DrawingSurface::MoveTo(std::int64_t x, std::int64_t y) {
  penX_ = Limited(x);
  penY_ = Limited(y);
}

void DrawingSurface::LineTo(std::int64_t x, std::int64_t y) {
  const std::int64_t x1 = penX_, y1 = penY_;
  MoveTo(x, y);
  const std::int64_t dx = penX_ - x1, dy = penY_ - y1;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  if (major == 0) return;  // a line to the pen's own position paints nothing

  const Raster r{xMajor ? x1 : y1,    xMajor ? y1 : x1, major > 0 ? 1 : -1,
                 minor >= 0 ? 1 : -1, std::abs(major),  std::abs(minor)};
  const Wide majorSize = xMajor ? Width() : Height();
  const Wide minorSize = xMajor ? Height() : Width();
  Wide lo = 0, hi = r.count - 1;
  ClipMajor(r, majorSize, lo, hi);
  ClipMinor(r, minorSize, lo, hi);
  if (lo > hi) return;

  // Walk the visible steps with the offset's remainder, as Bresenham's error term. Every value
  // of the walk is below 2^43, so it runs in 64 bits.
  const Wide twice = 2 * r.count;
  const Wide numerator = 2 * lo * r.rise + r.count;
  const Wide firstOffset = FloorDiv(numerator, twice);
  auto remainder = static_cast<std::int64_t>(numerator - firstOffset * twice);
  auto along = static_cast<std::int64_t>(r.majorStart + r.majorSign * lo);
  auto across = static_cast<std::int64_t>(r.minorStart + r.minorSign * firstOffset);
  const auto steps = static_cast<std::int64_t>(hi - lo + 1);
  const auto period = static_cast<std::int64_t>(twice);
  const auto increment = static_cast<std::int64_t>(2 * r.rise);
  const QRgb colour = ToRgb(pen_);
  uchar* const bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  for (std::int64_t k = 0; k < steps; ++k) {
    const std::int64_t column = xMajor ? along : across, row = xMajor ? across : along;
    reinterpret_cast<QRgb*>(bits + row * stride)[column] = colour;
    along += r.majorSign;
    remainder += increment;
    if (remainder >= period) {
      remainder -= period;
      across += r.minorSign;
    }
  }
}

void DrawingSurface::DrawSegment(Color color, double x1, double y1, double x2, double y2) {
  if (observer_) observer_(Segment{color, x1, y1, x2, y2});
  SetPenColor(color);
  MoveTo(TruncateCoordinate(x1), TruncateCoordinate(y1));
  LineTo(TruncateCoordinate(x2), TruncateCoordinate(y2));
}

namespace {

QFont LabelFont(int points) {
  // The labels were laid out in DejaVu Sans (the package depends on fonts-dejavu-core), named
  // first so that another default sans face cannot move a pixel; the default sans otherwise.
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  // Plain black glyphs: the picture holds only its own colours.
  font.setStyleStrategy(QFont::NoAntialias);
  // The hinting is named rather than left to the platform, which drops it under a scale factor
  // (QT_SCALE_FACTOR=2) and would move pixels of the labels.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

}  // namespace

QRect DrawingSurface::TextBox(int x, int y, const std::string& text) const {
  const QFontMetrics metrics(LabelFont(fontSize_), &image_);
  return QRect(x, y, metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height());
}

void DrawingSurface::TextOut(std::int64_t x, std::int64_t y, const std::string& text) {
  // A box wholly outside the bitmap paints nothing; labels are far smaller than this margin.
  constexpr std::int64_t reach = 4096;
  if (x <= -reach || y <= -reach || x >= Width() + reach || y >= Height() + reach) return;
  const QRect box = TextBox(static_cast<int>(x), static_cast<int>(y), text);
  QPainter painter(&image_);
  painter.setFont(LabelFont(fontSize_));
  painter.fillRect(box, Qt::white);
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromStdString(text));
}

}  // namespace rectfit
