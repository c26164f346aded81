#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/box.h"
#include "core/forminputs.h"
#include "core/frontierdata.h"
#include "core/numberlocale.h"
#include "core/orientationdata.h"
#include "core/plotlanguage.h"
#include "core/point.h"
#include "engine/enginestate.h"
#include "geometry/exact.h"
#include "geometry/turnedrectangle.h"

namespace rectfit {

// rectfit-cli's drawing part: the windows' drawings as PNG, in a shared object that rectfit-cli
// opens only when it is asked for a drawing, so that its other runs load no Qt. What crosses is
// plain data (the windows' replays take the engine's memory as Calculate left it, which they
// continue as the windows do, and the points the run took, so that the input is read once) and
// the part's errors are the system's exceptions.

/// Where the replays' message boxes go.
using MessageSink = std::function<void(const std::string&)>;

/// The drawing's time: the GUI application that text needs lives as long as the session, and
/// the drawings are made while one does, on the program's first thread.
class DrawingSession {
 public:
  virtual ~DrawingSession() = default;
  /// The frontier plot, its texts in `language`.
  virtual std::string FrontierPlotPng(const FrontierPlotData& data, PlotLanguage language) = 0;
  /// The picture window's activation after the run on `form`'s inputs that left `memory` (which
  /// the replay continues and leaves as the window would), as its 850 × 850 bitmap: `moves`
  /// answers its question, `best` is drawn over it in green. In file mode the replay takes
  /// `contour`, the points the run took as they stand in the input (null in ellipse mode);
  /// `shiftToAxes`: the run took them from the axes; `otherRings`: the file's shape's other rings
  /// (holes and other parts) as they stand in the input, drawn with the contour.
  virtual std::string PicturePng(EngineMemory& memory, const FormInputs& form,
                                 const std::vector<Point>* contour, bool shiftToAxes, bool moves,
                                 const std::optional<Box>& best,
                                 const std::vector<Ring>& otherRings,
                                 const MessageSink& messages) = 0;
  /// The graph window's activation on `memory` as its 851 × 857 bitmap, its contour as above.
  virtual std::string GraphPng(EngineMemory& memory, const FormInputs& form,
                               const std::vector<Point>* contour, bool shiftToAxes,
                               const MessageSink& messages) = 0;
  /// The picture of a run in a turned frame, in the input's coordinates: `contour` as given,
  /// each of `rectangles` as a closed polygon in its colour, on an 850 × 850 bitmap, with the
  /// shape's `otherRings` as given.
  virtual std::string TurnedPicturePng(const std::vector<Point>& contour,
                                       const std::vector<TurnedRectangle>& rectangles,
                                       const std::vector<Ring>& otherRings,
                                       const MessageSink& messages) = 0;
  /// Least type I error against the angle, the answer marked, its texts in `language`.
  virtual std::string OrientationPlotPng(const OrientationPlotData& data,
                                         PlotLanguage language) = 0;
};

class DrawingPart {
 public:
  virtual ~DrawingPart() = default;
  /// On the program's first thread.
  virtual std::unique_ptr<DrawingSession> StartDrawing() = 0;
  /// Qt's reading of a locale name, for the names the Qt-free table leaves to it.
  virtual NumberLocale LocaleNamed(const std::string& name) = 0;
  /// Qt's system locale, where the environment is one the table leaves to Qt.
  virtual NumberLocale SystemLocale() = 0;
};

/// The file name of the part.
inline constexpr const char* DrawingPartFileName = "rectfit-cli-drawing.so";

/// The interface's number: raised on any change to the classes above or to what the entry
/// returns, which the layout below cannot see (the order of the virtual functions).
inline constexpr std::uint32_t DrawingPartInterface = 7;

/// The figures of the layout of what crosses between rectfit-cli and its part, by name.
inline constexpr std::array<std::string_view, 19> DrawingPartLayoutNames = {
    "sizeof(EngineMemory)",
    "offsetof(EngineMemory, StepError2)",
    "offsetof(EngineMemory, StepCutArea)",
    "offsetof(EngineMemory, ChosenEdge)",
    "offsetof(EngineMemory, ContourAreaCopy)",
    "sizeof(std::array<double, 5>)",
    "sizeof(Point)",
    "sizeof(std::vector<Point>)",
    "sizeof(std::vector<Ring>)",
    "sizeof(Box)",
    "sizeof(TurnedRectangle)",
    "sizeof(ErrorPoint)",
    "sizeof(FrontierPlotData)",
    "sizeof(OrientationPlotData)",
    "sizeof(NumberLocale)",
    "sizeof(std::string)",
    "sizeof(std::optional<Box>)",
    "sizeof(MessageSink)",
    "sizeof(std::unique_ptr<DrawingSession>)",
};

/// The layout as this build's compiler laid it out: the engine's memory, which the replays read
/// and write on both sides, and the values handed across. A part built from other headers, by
/// another compiler or against another C++ library differs in one of them and is refused.
struct DrawingPartLayout {
  std::array<std::uint64_t, DrawingPartLayoutNames.size()> Figures;
  bool operator==(const DrawingPartLayout&) const = default;
};

/// This build's layout, in the order of DrawingPartLayoutNames: the memory's figures, then the
/// values' sizes.
inline DrawingPartLayout ThisBuildsLayout() {
  // The memory's members are all public, in no base, so the compiler fixes each member's offset.
  return DrawingPartLayout{{
      sizeof(EngineMemory),
      offsetof(EngineMemory, StepError2),
      offsetof(EngineMemory, StepCutArea),
      offsetof(EngineMemory, ChosenEdge),
      offsetof(EngineMemory, ContourAreaCopy),
      sizeof(std::array<double, 5>),
      sizeof(Point),
      sizeof(std::vector<Point>),
      sizeof(std::vector<Ring>),
      sizeof(Box),
      sizeof(TurnedRectangle),
      sizeof(ErrorPoint),
      sizeof(FrontierPlotData),
      sizeof(OrientationPlotData),
      sizeof(NumberLocale),
      sizeof(std::string),
      sizeof(std::optional<Box>),
      sizeof(MessageSink),
      sizeof(std::unique_ptr<DrawingSession>),
  }};
}

/// What the part's one exported function returns: the interface's number first, so that a part
/// of another number is refused before anything else of it is read; then the layout the part was
/// built with; then the part itself.
struct DrawingPartOffer {
  std::uint32_t Interface;
  DrawingPartLayout Layout;
  DrawingPart* Part;
};

/// The exported function's name, the same for every interface: the number is in what it returns.
inline constexpr const char* DrawingPartEntryName = "rectfit_cli_drawing_offer";
using DrawingPartEntry = const DrawingPartOffer* (*)();

}  // namespace rectfit
