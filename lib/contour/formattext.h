#pragma once

// What the readers of CSV, WKT and GeoJSON share: how a message shows a piece of the file's
// text, the fault of a text against its layout, and the shape built within a contour's bounds.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/point.h"

namespace rectfit::formats {

/// `text` with its C0 and C1 control characters and DEL written as escapes (\x0A, \x1B,
/// \u009B), whole: how a message shows a file's name, so that a newline or a terminal's escape
/// sequence in it reaches the terminal as text.
std::string Escaped(std::string_view text);

/// A piece of the file's text as a message shows it: cut short when long, since a field or a
/// word may run to the file's whole size, and with every control character written as an
/// escape (\x00, \x1B, \u009B), so that a NUL does not end the message and a terminal's escape
/// sequence reaches the terminal as text.
std::string Cut(std::string_view text);
/// Cut(text) in single quotes.
std::string Shown(std::string_view text);

/// Raises the LayoutFault "`what`; `layout`" at `line` (0: none).
[[noreturn]] void RaiseLayoutFault(const std::string& what, std::string_view layout, int line);

/// The number of `text` as the contour file's reader converts one; false when it is not one. A
/// number beyond the double range is the reader's fault, at `line`.
bool NumberOf(std::string_view text, double& value, int line);

/// A shape built ring by ring, position by position, within a contour's bounds: at most
/// MaxPoints points in all its rings. Each finished ring and part holds no spare room.
class ShapeBuilder {
 public:
  /// A new part; its first ring is the exterior, the others its holes.
  void BeginPart();
  void BeginRing();
  /// Adds `point` to the ring begun last; false, adding nothing, when the shape is full.
  [[nodiscard]] bool Take(Point point);
  void EndRing();
  void EndPart();
  /// The shape built, handed over.
  Shape Finish();

 private:
  Shape shape_;
  Ring* ring_ = nullptr;
  std::size_t points_ = 0;
  bool exteriorTaken_ = false;
};

/// Raises the reader's fault for more points than a contour may have, at `line`.
[[noreturn]] void RaiseTooManyPoints(int line);

}  // namespace rectfit::formats
