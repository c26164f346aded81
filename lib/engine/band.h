#pragma once

#include <array>

#include "engine/enginestate.h"

namespace rectfit {

/// The eight bands of an evaluation, numbered as ClipArea's entries: the rectangle with one edge
/// moved in (in the edges' order), then the strip that the same move cuts off.
enum class Band : int {
  RightMovedIn = 1,
  LeftMovedIn = 2,
  TopMovedIn = 3,
  BottomMovedIn = 4,
  RightStrip = 5,
  LeftStrip = 6,
  TopStrip = 7,
  BottomStrip = 8,
};

/// Every band, in ClipArea's order.
inline constexpr std::array<Band, 8> AllBands{
    Band::RightMovedIn, Band::LeftMovedIn, Band::TopMovedIn, Band::BottomMovedIn,
    Band::RightStrip,   Band::LeftStrip,   Band::TopStrip,   Band::BottomStrip};

/// The band's entry in ClipArea and in every table kept per band.
constexpr int IndexOf(Band band) {
  return static_cast<int>(band);
}

/// The rectangle with `edge` moved in.
constexpr Band MovedIn(Edge edge) {
  return static_cast<Band>(IndexOf(Band::RightMovedIn) + (edge - EdgeRight));
}

/// The strip that moving `edge` in cuts off.
constexpr Band StripCutBy(Edge edge) {
  return static_cast<Band>(IndexOf(Band::RightStrip) + (edge - EdgeRight));
}

/// Whether the band is a strip that a move cuts off.
constexpr bool IsStrip(Band band) {
  return IndexOf(band) >= IndexOf(Band::RightStrip);
}

/// Whether the band lies between two x values (the right and left edges' bands).
constexpr bool IsVertical(Band band) {
  return band == Band::RightMovedIn || band == Band::RightStrip || band == Band::LeftMovedIn ||
         band == Band::LeftStrip;
}

static_assert(MovedIn(EdgeBottom) == Band::BottomMovedIn &&
              StripCutBy(EdgeBottom) == Band::BottomStrip);

}  // namespace rectfit
