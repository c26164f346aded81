#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace rectfit {

/// The frame around a window's client area as the windows were designed: 547 × 640 outside for
/// 539 × 608 inside, a caption of 28 pixels and borders of 4.
inline constexpr QMargins DesignFrame(4, 28, 4, 4);

/// Where a window goes and how large its client area is.
struct Placement {
  QPoint Position;  // the frame's top-left corner
  QSize Client;
};

/// A window designed at `designed` (its frame's top-left) with a client area of `client` and a
/// frame of `frame`, kept inside `available`: at the design position where the whole window fits
/// there, else moved in as little as it needs, and made smaller only where the area is smaller.
Placement PlaceInside(QPoint designed, QSize client, QMargins frame, QRect available);

/// The client size a window keeps at least: the design's, or the screen's available area less
/// the frame where that is smaller.
QSize MinimumClientSize(QSize client, QMargins frame, QRect available);

/// The available area of the screen where the design puts the window (the primary screen when
/// the position lies on none).
QRect AvailableAt(QPoint designed);

/// A control designed at `designed` in a client area of `client`: where it is designed, or moved
/// left and up just enough to lie inside a smaller client area.
QRect KeptInside(QRect designed, QSize client);

/// Moves and sizes a top-level window as PlaceInside says, for the screen where the design puts
/// it and the design's frame.
void PlaceOnScreen(QWidget& window, QPoint designed, QSize client);

}  // namespace rectfit
