#include "cli/drawing/drawingpart.h"

#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <utility>

#include "calculate/heldstate.h"
#include "core/dialogs.h"
#include "draw/frontierplot.h"
#include "draw/orientationplot.h"
#include "draw/pngfile.h"
#include "graph/drawgraph.h"
#include "picture/drawpicture.h"
#include "picture/turnedpicture.h"
#include "ui/qtlocale.h"

namespace rectfit {

namespace {

/// The dialogs without a screen: the question is answered as asked, boxes go to the sink.
class ReplayDialogs : public Dialogs {
 public:
  ReplayDialogs(bool answer, const MessageSink& messages) : answer_(answer), messages_(messages) {}
  std::optional<std::string> OpenFile() override { return std::nullopt; }
  std::optional<std::string> SaveFile() override { return std::nullopt; }
  bool AskYesNo(const std::string&) override { return answer_; }
  void Message(const std::string& text) override { messages_(text); }
  void Error(const std::string& text) override { messages_(text); }

 private:
  bool answer_;
  const MessageSink& messages_;
};

/// The windows' memory of one replay: the engine's memory that the caller holds, lent to a
/// windows' memory of the part's own for the replay (the vectors change hands, not their
/// contents) and given back however the replay ends. What else a replay reads of the windows'
/// memory, it writes first.
class ReplayMemory {
 public:
  explicit ReplayMemory(EngineMemory& memory) : memory_(memory) { Swap(); }
  ~ReplayMemory() { Swap(); }
  ReplayMemory(const ReplayMemory&) = delete;
  ReplayMemory& operator=(const ReplayMemory&) = delete;
  State& Memory() { return held_.Memory(); }

 private:
  void Swap() { std::swap(held_.LeftMemory(), memory_); }
  EngineMemory& memory_;
  HeldState held_;
};

/// Qt's own notices (such as a missing runtime folder) are not the tool's output; only its
/// critical messages reach stderr.
void QuietNotices(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fputs(qPrintable(message + '\n'), stderr);
}

/// Text needs a GUI application; without a screen it runs on the offscreen platform.
class Session : public DrawingSession {
 public:
  Session() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    previous_ = qInstallMessageHandler(QuietNotices);
    app_.emplace(argc_, argv_);
  }
  ~Session() override {
    if (!app_) return;
    app_.reset();
    qInstallMessageHandler(previous_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string FrontierPlotPng(const FrontierPlotData& data, PlotLanguage language) override {
    DrawingSurface surface(FrontierPlotWidth, FrontierPlotHeight);
    DrawFrontierPlot(data, surface, language);
    return PngBytes(surface.Image());
  }

  std::string PicturePng(EngineMemory& memory, const FormInputs& form,
                         const std::vector<Point>* contour, bool shiftToAxes, bool moves,
                         const std::optional<Box>& best, const std::vector<Ring>& otherRings,
                         const MessageSink& messages) override {
    ReplayDialogs dialogs(moves, messages);
    DrawingSurface surface(PictureSize, PictureSize);
    Viewport view;
    ReplayMemory replay(memory);
    DrawPicture(replay.Memory(), view, form, dialogs, surface, shiftToAxes, contour, otherRings);
    if (best) DrawBox(view, surface, clGreen, *best);
    return PngBytes(surface.Image());
  }

  std::string GraphPng(EngineMemory& memory, const FormInputs& form,
                       const std::vector<Point>* contour, bool shiftToAxes,
                       const MessageSink& messages) override {
    ReplayDialogs dialogs(false, messages);
    DrawingSurface surface(GraphWidth, GraphHeight);
    GraphState graph;
    ReplayMemory replay(memory);
    DrawGraph(replay.Memory(), graph, form, dialogs, surface, shiftToAxes, contour);
    return PngBytes(surface.Image());
  }

  std::string TurnedPicturePng(const std::vector<Point>& contour,
                               const std::vector<TurnedRectangle>& rectangles,
                               const std::vector<Ring>& otherRings,
                               const MessageSink& messages) override {
    ReplayDialogs dialogs(false, messages);
    DrawingSurface surface(PictureSize, PictureSize);
    DrawTurnedPicture(contour, rectangles, dialogs, surface, otherRings);
    return PngBytes(surface.Image());
  }

  std::string OrientationPlotPng(const OrientationPlotData& data, PlotLanguage language) override {
    DrawingSurface surface(OrientationPlotWidth, OrientationPlotHeight);
    DrawOrientationPlot(data, surface, language);
    return PngBytes(surface.Image());
  }

 private:
  QtMessageHandler previous_ = nullptr;
  int argc_ = 1;
  char name_[12] = "rectfit-cli";
  char* argv_[2] = {name_, nullptr};
  std::optional<QGuiApplication> app_;
};

class QtDrawingPart : public DrawingPart {
 public:
  std::unique_ptr<DrawingSession> StartDrawing() override { return std::make_unique<Session>(); }
  NumberLocale LocaleNamed(const std::string& name) override {
    return NumberLocaleOf(QLocale(QString::fromStdString(name)));
  }
  NumberLocale SystemLocale() override { return NumberLocaleOf(QLocale::system()); }
};

}  // namespace

}  // namespace rectfit

// A pointer, not a reference, so that the entry is a C function as dlsym finds it.
extern "C" __attribute__((visibility("default"))) const rectfit::DrawingPartOffer*
rectfit_cli_drawing_offer() {
  static rectfit::QtDrawingPart part;
  static const rectfit::DrawingPartOffer offer{rectfit::DrawingPartInterface,
                                               rectfit::ThisBuildsLayout(), &part};
  return &offer;
}
