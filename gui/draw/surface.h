#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>

#include "core/color.h"

namespace rectfit {

/// The colour as a QImage pixel (0xAARRGGBB, opaque).
QRgb ToRgb(Color color);

/// One segment as DrawSegment received it, before truncation.
struct Segment {
  Color Colour;
  double X1, Y1, X2, Y2;
};

/// A bitmap with a pen and a font, as the drawing windows' canvas: white when created, lines
/// drawn with our own integer routine so that every pixel is exact and reproducible, text at a
/// top-left corner on an opaque white background.
class DrawingSurface {
 public:
  /// Pixel coordinates beyond this magnitude are taken as this value: far outside any bitmap,
  /// and small enough that the clipping arithmetic stays exact.
  static constexpr std::int64_t CoordinateLimit = std::int64_t{1} << 40;

  DrawingSurface(int width, int height);

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  const QImage& Image() const { return image_; }

  /// A fresh bitmap of the same size: white, the pen black at (0, 0), the font at its default.
  void Reset();

  void SetPenColor(Color color) { pen_ = color; }
  void SetFontSize(int points) { fontSize_ = points; }

  /// Moves the pen without drawing.
  void MoveTo(std::int64_t x, std::int64_t y);
  /// Draws from the pen to (x, y) in the pen colour, start pixel painted and end pixel left out,
  /// and leaves the pen at (x, y). Only the pixels inside the bitmap are visited.
  void LineTo(std::int64_t x, std::int64_t y);
  /// Sets the pen colour, moves to (x1, y1) and draws to (x2, y2); each coordinate is
  /// truncated toward zero.
  void DrawSegment(Color color, double x1, double y1, double x2, double y2);

  /// Writes text with its top-left corner at (x, y), black on an opaque white box.
  void TextOut(std::int64_t x, std::int64_t y, const std::string& text);
  /// The box that TextOut fills for this text at (x, y), at the current font size.
  QRect TextBox(int x, int y, const std::string& text) const;

  /// Called with every DrawSegment, so that a caller can follow what is drawn.
  void SetSegmentObserver(std::function<void(const Segment&)> observer) {
    observer_ = std::move(observer);
  }

 private:
  QImage image_;
  Color pen_ = clBlack;
  int fontSize_ = DefaultFontSize;
  std::int64_t penX_ = 0, penY_ = 0;
  std::function<void(const Segment&)> observer_;

  static constexpr int DefaultFontSize = 8;
};

}  // namespace rectfit
