/*
 * Turns pieces of a file's text into printable message parts, raises faults that carry a line, and
 * collects points into a shape. The shape builder relies on call order: a part is begun before its
 * rings, and a ring before its points. One point count runs across all parts and rings.
 */
#include "contour/formattext.h"

#include <array>

#include "contour/contourformats.h"
#include "core/decimal.h"
#include "core/fault.h"
#include "core/limits.h"

namespace rectfit::formats {

namespace {

constexpr std::size_t MaxShownBytes = 40;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned char C1Lead = 0xC2;  // U+0080 to U+00BF in UTF-8
constexpr unsigned char C1Last = 0x9F;  // U+009F, the last C1 control

constexpr std::string_view HexDigits = "0123456789ABCDEF";

std::string Hex(unsigned value, int digits) {
  std::string text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    text += HexDigits[(value >> static_cast<unsigned>(shift)) & 0xFU];
  return text;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < ' ' || c == Delete) {
      shown += "\\x" + Hex(c, 2);
    } else if (c == C1Lead && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) <= C1Last &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      shown += "\\u00" + Hex(static_cast<unsigned char>(text[++i]), 2);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string Cut(std::string_view text) {
  if (text.size() <= MaxShownBytes) return Escaped(text);
  // The limit counts bytes before escaping, so 40 NULs still show as 160 characters.
  std::size_t cut = MaxShownBytes;
  // Not inside a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return Escaped(text.substr(0, cut)) + "...";
}

std::string Shown(std::string_view text) {
  return "'" + Cut(text) + "'";
}

void RaiseLayoutFault(const std::string& what, std::string_view layout, int line) {
  throw LayoutFault(what + "; " + std::string(layout), line);
}

// False means not a number; a Fault thrown by the conversion is raised again with the line added.
bool NumberOf(std::string_view text, double& value, int line) {
  try {
    return ConvertDecimal(text, value);
  } catch (const Fault& fault) {
    RaiseFileFault(fault.what(), line);
  }
}

void ShapeBuilder::BeginPart() {
  shape_.Parts.emplace_back();
  exteriorTaken_ = false;
}

void ShapeBuilder::BeginRing() {
  Part& part = shape_.Parts.back();
  // The pointer is taken afresh for each ring, since growing Holes or Parts may move the earlier
  // ones.
  ring_ = exteriorTaken_ ? &part.Holes.emplace_back() : &part.Exterior;
  exteriorTaken_ = true;
}

bool ShapeBuilder::Take(Point point) {
  if (points_ >= static_cast<std::size_t>(MaxPoints)) return false;
  ++points_;
  ring_->push_back(point);
  return true;
}

void ShapeBuilder::EndRing() {
  ring_->shrink_to_fit();
}

void ShapeBuilder::EndPart() {
  shape_.Parts.back().Holes.shrink_to_fit();
}

// Moves the shape out without resetting the point count, so a builder serves for one shape.
Shape ShapeBuilder::Finish() {
  shape_.Parts.shrink_to_fit();
  return std::move(shape_);
}

void RaiseTooManyPoints(int line) {
  RaiseFileFault(std::string(TooManyPointsText), line);
}

}  // namespace rectfit::formats
