#pragma once

#include <functional>

#include "engine/engine.h"

namespace rectfit {

/// A run's variant made of the windows' quirks, each chosen on its own: the engine's tests and
/// fuzz targets reach the seam without a window.
struct QuirkVariant final : RunVariant {
  /// Record 1's type II error is left as it was when the starting rectangle's area is 0.
  bool SkipZeroStartArea = false;
  /// Where the contour area goes instead of ContourAreaCopy (none: ContourAreaCopy).
  double* OwnContourArea = nullptr;
  /// Called after each move.
  std::function<void(Edge edge)> AfterMove;
  /// The run computes no results at its end, as a window's replay.
  bool SkipsResults = false;

  [[nodiscard]] bool ComputesStartError(double startArea) const override {
    return !(SkipZeroStartArea && startArea == 0);
  }
  bool TakeContourArea(double area) override {
    if (OwnContourArea == nullptr) return true;
    *OwnContourArea = area;
    return false;
  }
  void EdgeMoved(Edge edge) override {
    if (AfterMove) AfterMove(edge);
  }
  [[nodiscard]] bool ShowsResults() const override { return !SkipsResults; }
};

}  // namespace rectfit
