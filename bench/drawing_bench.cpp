#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>

#include "calculate/calculate.h"
#include "draw/surface.h"
#include "graph/drawgraph.h"
#include "picture/drawpicture.h"

namespace rectfit {
namespace {

/// Answers every question with Yes and ignores the boxes.
class QuietDialogs : public Dialogs {
 public:
  std::optional<std::string> OpenFile() override { return std::nullopt; }
  std::optional<std::string> SaveFile() override { return std::nullopt; }
  bool AskYesNo(const std::string&) override { return true; }
  void Message(const std::string&) override {}
  void Error(const std::string&) override {}
};

/// A line through the bitmap's centre whose ends lie far outside costs no more than the pixels
/// that it paints inside.
void BM_FarLine(benchmark::State& bench) {
  DrawingSurface surface(PictureSize, PictureSize);
  const double far = static_cast<double>(bench.range(0));
  for (auto _ : bench) {
    surface.DrawSegment(clBlue, 425 - far, 425 - far / 2, 425 + far, 425 + far / 2);
    benchmark::DoNotOptimize(surface.Image().constBits());
  }
}
BENCHMARK(BM_FarLine)->Arg(1000)->Arg(1 << 20)->Arg(1 << 30)->Arg(2147483647);

/// The whole picture window's activation with the moves, on the default inputs.
void BM_DefaultPicture(benchmark::State& bench) {
  const FieldForm form;
  auto state = std::make_unique<State>();
  QuietDialogs dialogs;
  DrawingSurface surface(PictureSize, PictureSize);
  Viewport view;
  for (auto _ : bench)
    DrawPicture(*state, view, form, dialogs, surface);
}
BENCHMARK(BM_DefaultPicture)->Unit(benchmark::kMillisecond);

/// The graph window's activation on a run of about 80 moves.
void BM_LongGraph(benchmark::State& bench) {
  FieldForm form;
  form.Edit[StepEdit] = "0.05";
  form.Edit[ThresholdEdit] = "0.02";
  auto state = std::make_unique<State>();
  GraphState graph;
  QuietDialogs dialogs;
  DrawingSurface surface(GraphWidth, GraphHeight);
  for (auto _ : bench)
    DrawGraph(*state, graph, form, dialogs, surface);
}
BENCHMARK(BM_LongGraph)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rectfit

int main(int argc, char** argv) {
  // Labels need a GUI application; the benchmarks draw offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
