/*
 * Fits windows to the screen and controls to their client area. PlaceOnScreen gets the free area
 * from AvailableAt, has PlaceInside work out position and size by arithmetic alone, and then
 * applies both to the widget.
 */
#include "ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace rectfit {

namespace {

// The start of a span of `length` designed at `designed`, moved into [first, first + room).
int PlaceSpan(int designed, int length, int first, int room) {
  // Returning early also keeps the clamp below valid: its upper bound would otherwise lie under
  // its lower one.
  if (length >= room) return first;
  // With first 0 and room 1000, a length of 300 designed at 800 starts at 700.
  return std::clamp(designed, first, first + room - length);
}

}  // namespace

Placement PlaceInside(QPoint designed, QSize client, QMargins frame, QRect available) {
  const QSize room = available.size().shrunkBy(frame);
  // The minimum is applied last, so a frame larger than the area still leaves 1 by 1.
  const QSize fitted = client.boundedTo(room).expandedTo(QSize(1, 1));
  const QSize outer = fitted.grownBy(frame);
  return {QPoint(PlaceSpan(designed.x(), outer.width(), available.left(), available.width()),
                 PlaceSpan(designed.y(), outer.height(), available.top(), available.height())),
          fitted};
}

QSize MinimumClientSize(QSize client, QMargins frame, QRect available) {
  return client.boundedTo(available.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
}

QRect KeptInside(QRect designed, QSize client) {
  // The gaps that the picture window's design leaves right of and below its Close button.
  constexpr int RightGap = 2;
  constexpr int BottomGap = 1;
  // The outer max wins: a control 100 wide in a client 90 wide gets -12 from min, hence 0.
  const int left =
      std::max(0, std::min(designed.left(), client.width() - RightGap - designed.width()));
  const int top =
      std::max(0, std::min(designed.top(), client.height() - BottomGap - designed.height()));
  return QRect(QPoint(left, top), designed.size());
}

QRect AvailableAt(QPoint designed) {
  QScreen* screen = QGuiApplication::screenAt(designed);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(designed, QSize(1 << 16, 1 << 16));
}

void PlaceOnScreen(QWidget& window, QPoint designed, QSize client) {
  const Placement placement = PlaceInside(designed, client, DesignFrame, AvailableAt(designed));
  window.move(placement.Position);
  window.resize(placement.Client);
}

}  // namespace rectfit
