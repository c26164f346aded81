#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/frontierdata.h"
#include "core/numberlocale.h"
#include "geometry/exact.h"

namespace rectfit {

// rectfit-cli's drawing part: the windows' drawings as PNG, in a shared object that rectfit-cli
// opens only when it is asked for a drawing, so that its other runs load no Qt. Everything
// crosses as values; the part's errors are the system's exceptions.

/// One run as rectfit-cli was given it, for the windows' replays.
struct ReplayInputs {
  NumberLocale Locale;
  std::array<std::string, 3> Ellipse;  // a, b and n
  std::string Step, Threshold;
  /// File mode: the path the contour reader opens (rectfit-cli's copy of a stream included).
  std::optional<std::string> ContourPath;
  bool ShiftToAxes = false;
};

/// Where the replays' message boxes go.
using MessageSink = std::function<void(const std::string&)>;

/// A run done again in the drawing part, on its own state, as Calculate did it; its windows'
/// activations follow in the order they are asked for, each on the state the last one left.
class ReplayedRun {
 public:
  virtual ~ReplayedRun() = default;
  /// The picture window's 850 × 850 bitmap; `moves` answers its question, `best` is drawn over
  /// it in green.
  virtual std::string PicturePng(bool moves, const std::optional<Box>& best) = 0;
  /// The graph window's 851 × 857 bitmap.
  virtual std::string GraphPng() = 0;
};

/// The drawing's time: the GUI application that text needs lives as long as the session.
class DrawingSession {
 public:
  virtual ~DrawingSession() = default;
  virtual std::string FrontierPlotPng(const FrontierPlotData& data) = 0;
  /// Calculate on `inputs` again; raises its errors. `messages` takes the boxes of the replays.
  virtual std::unique_ptr<ReplayedRun> Replay(const ReplayInputs& inputs, MessageSink messages) = 0;
};

class DrawingPart {
 public:
  virtual ~DrawingPart() = default;
  virtual std::unique_ptr<DrawingSession> StartDrawing() = 0;
  /// Qt's reading of a locale name, for the names the Qt-free table leaves to it.
  virtual NumberLocale LocaleNamed(const std::string& name) = 0;
  /// Qt's system locale, where the environment is one the table leaves to Qt.
  virtual NumberLocale SystemLocale() = 0;
};

/// The file name of the part, and its one exported function, which returns the part. The name
/// carries the interface's number, so that a part of another build is refused, not misread.
inline constexpr const char* DrawingPartFileName = "rectfit-cli-drawing.so";
inline constexpr const char* DrawingPartEntryName = "rectfit_cli_drawing_part_1";
using DrawingPartEntry = DrawingPart& (*)();

}  // namespace rectfit
