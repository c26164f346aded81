// Thread counts asked beyond the usable processors start no more threads than those: the value
// API's optimum and frontier, the orientation search and rectfit-cli's --threads. Every thread
// this program starts goes through the pthread_create below, which keeps the most that ran at
// once.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clirun.h"
#include "core/processors.h"
#include "geometry/orientation.h"
#include "rectfit/rectfit.h"
#include "tempfolder.h"

namespace {

std::atomic<int> running = 0;
std::atomic<int> mostRunning = 0;
std::atomic<int> started = 0;

struct ThreadStart {
  void* (*Routine)(void*);
  void* Argument;
};

void* CountedRoutine(void* given) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(given));
  const int now = ++running;
  for (int most = mostRunning.load(); now > most && !mostRunning.compare_exchange_weak(most, now);)
    continue;
  void* result = start->Routine(start->Argument);
  --running;
  return result;
}

}  // namespace

/// The C library's pthread_create, counting the threads that run at once.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  auto start = std::make_unique<ThreadStart>(ThreadStart{routine, argument});
  const int failed = next(thread, attributes, CountedRoutine, start.get());
  if (failed == 0) {
    static_cast<void>(start.release());
    ++started;
  }
  return failed;
}

namespace rectfit {
namespace {

using testing::RunWith;
using testing::TempFolder;

/// Far more threads than any machine here has processors.
constexpr int ManyThreads = 100000;
/// A lattice of this step on the ellipse 5 × 3 has over 65536 entries, so its table and search
/// run on threads of their own; one of 0.05 is searched on one thread an angle.
constexpr double FineStep = 0.01;
constexpr double CoarseStep = 0.05;

TEST(Threads, NoMoreStartThanTheUsableProcessors) {
  const rectfit::Run run = Approximate(Contour::Ellipse(5, 3, 200), {0.1, 0.05});
  OptimumOptions many;
  many.Threads = ManyThreads;
  OrientationOptions turned;
  turned.Optimum = many;
  const std::vector<std::string> cliOptimum = {
      "--locale", "C",         "--ellipse",   "5",    "3",         "200",
      "--step",   "0.1",       "--threshold", "0.05", "--optimum", "--optimum-step",
      "0.01",     "--threads", "100000"};
  std::vector<std::string> cliOrientation = cliOptimum;
  cliOrientation[cliOrientation.size() - 3] = "0.05";
  cliOrientation.insert(cliOrientation.end(), {"--orientation", "best"});
  struct Case {
    const char* Name;
    std::function<void()> Call;
  };
  const std::vector<Case> cases = {
      {"the optimum", [&] { FindOptimum(run, FineStep, many); }},
      {"the frontier",
       [&] {
         FindFrontier(run, {0.05, 0.1}, FineStep, many);
       }},
      {"the orientation", [&] { BestOrientation(run.ContourPoints(), CoarseStep, 0.05, turned); }},
      {"rectfit-cli --optimum --threads", [&] { EXPECT_EQ(RunWith(cliOptimum).code, 0); }},
      {"rectfit-cli --orientation best --threads",
       [&] { EXPECT_EQ(RunWith(cliOrientation).code, 0); }},
  };
  const int usable = static_cast<int>(UsableProcessors());
  for (const Case& c : cases) {
    mostRunning = 0;
    c.Call();
    // Each started thread beside this one, which works too, is one more processor at most.
    EXPECT_LE(mostRunning, usable) << c.Name;
    // Where there are processors to share, the work is shared: the count is of real threads.
    if (usable > 1) {
      EXPECT_GE(mostRunning, 1) << c.Name;
    }
  }
}

TEST(Threads, ABatchStartsNoMoreJobsThanTheUsableProcessors) {
  const int usable = static_cast<int>(UsableProcessors());
  // More contours than processors, so that a job a contour would be more threads than those.
  const int contours = usable + 3;
  const TempFolder folder;
  std::vector<std::string> files{"--locale", "C", "--jsonl", "--jobs", std::to_string(ManyThreads)};
  std::string features;
  for (int i = 0; i < contours; ++i) {
    files.push_back(std::string(RECTFIT_TEST_DATA) + "/square.txt");
    features += std::string(i > 0 ? ", " : "") +
                R"({"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", )"
                R"("coordinates": [[[0, 0], [400, 0], [400, 300], [0, 300], [0, 0]]]}})";
  }
  const std::string layer = folder.Write(
      "layer.geojson", R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": )"
                       R"({"name": "urn:ogc:def:crs:EPSG::3857"}}, "features": [)" +
                           features + "]}");
  const std::vector<std::string> eachFeature{
      "--locale", "C",  "--jsonl", "--each-feature", "--jobs", std::to_string(ManyThreads),
      "--step",   "10", layer};
  for (const auto& [name, args] : {std::pair{"files", files}, {"features", eachFeature}}) {
    SCOPED_TRACE(name);
    started = 0;
    const testing::CliRun run = RunWith(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), contours);
    EXPECT_LE(started, usable);
  }
}

}  // namespace
}  // namespace rectfit
