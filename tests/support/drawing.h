#pragma once

#include <gtest/gtest.h>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "scripteddialogs.h"

namespace rectfit::testing {

inline const QRgb White = qRgb(255, 255, 255);
inline const QRgb Black = ToRgb(clBlack);
inline const QRgb Blue = ToRgb(clBlue);
inline const QRgb Red = ToRgb(clRed);

/// The pixel at (x, y), or white outside the image.
inline QRgb At(const QImage& image, int x, int y) {
  return image.valid(x, y) ? image.pixel(x, y) : White;
}

inline int CountColour(const QImage& image, QRgb colour, QRect area = {}) {
  if (area.isNull()) area = image.rect();
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      count += At(image, x, y) == colour ? 1 : 0;
  }
  return count;
}

/// Whether every pixel is opaque white, in whatever format the image is held.
inline bool AllWhite(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  return CountColour(rgb, White) == rgb.width() * rgb.height();
}

/// The rows (for a column) or columns (for a row) whose pixel is not white, with its colour.
struct Mark {
  int at;
  QRgb colour;
  friend bool operator==(const Mark&, const Mark&) = default;
};
inline std::vector<Mark> ColumnMarks(const QImage& image, int x) {
  std::vector<Mark> marks;
  for (int y = 0; y < image.height(); ++y) {
    if (At(image, x, y) != White) marks.push_back({y, At(image, x, y)});
  }
  return marks;
}
inline std::vector<Mark> RowMarks(const QImage& image, int y) {
  std::vector<Mark> marks;
  for (int x = 0; x < image.width(); ++x) {
    if (At(image, x, y) != White) marks.push_back({x, At(image, x, y)});
  }
  return marks;
}

/// Whether `image` shows `text` as a label with its top-left corner at (x, y): the whole box
/// equals the same text written alone on a white bitmap, and the glyphs are there. Pixels in
/// the colours `drawnLater` may lie over it.
inline ::testing::AssertionResult LabelAt(const QImage& image, const std::string& text, int x,
                                          int y, std::vector<QRgb> drawnLater = {}) {
  constexpr int fontSize = 15;
  DrawingSurface alone(image.width(), image.height());
  alone.SetFontSize(fontSize);
  alone.TextOut(x, y, text);
  const QRect box = alone.TextBox(x, y, text) & image.rect();
  if (CountColour(alone.Image(), Black, box) == 0)
    return ::testing::AssertionFailure() << "no glyph of \"" << text << "\" inside the image";
  for (int py = box.top(); py <= box.bottom(); ++py) {
    for (int px = box.left(); px <= box.right(); ++px) {
      const QRgb pixel = image.pixel(px, py);
      const bool later = std::find(drawnLater.begin(), drawnLater.end(), pixel) != drawnLater.end();
      if (pixel != alone.Image().pixel(px, py) && !later)
        return ::testing::AssertionFailure() << "label \"" << text << "\" at " << x << "," << y
                                             << " differs at " << px << "," << py;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace rectfit::testing
