// The value API as a program that links rectfit_api alone uses it: built without Qt and without
// the windows' state, so the public header stands on its own.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "rectfit/rectfit.h"

namespace rectfit {
namespace {

TEST(Run, SavedBytesLoadTheSameRun) {
  const rectfit::Run run = Approximate(Contour::Ellipse(5, 3, 100), {0.25, 0.1});
  run.RecordExact();
  const rectfit::Run loaded = rectfit::Run::Load(run.Saved(true));
  EXPECT_EQ(loaded.Saved(true), run.Saved(true));
  EXPECT_EQ(RecordsCsv(loaded), RecordsCsv(run));
  EXPECT_THROW(FindFrontier(loaded), std::invalid_argument);
  EXPECT_THROW(rectfit::Run::Load(run.Saved(false).substr(1)), std::invalid_argument);
  // A copy shares the exact figures worked out already.
  const rectfit::Run copy = run;
  EXPECT_EQ(&copy.RecordExact(), &run.RecordExact());
}

/// Calls share nothing: runs on threads at once give what one run alone gives.
TEST(Approximate, RunsOnThreadsAtOnceGiveTheSameRun) {
  const Contour contour = Contour::Ellipse(5, 3, 2000);
  const std::string alone = Approximate(contour, {0.05, 0.05}).Saved(false);
  constexpr int Threads = 8;
  std::vector<std::string> saved(Threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&saved, &contour, t] {
      const Contour points = Contour::FromPoints(contour.Points());
      static_cast<void>(Approximate(points, {0.05, 0.05}));
      saved[static_cast<std::size_t>(t)] = Approximate(contour, {0.05, 0.05}).Saved(false);
    });
  for (std::thread& thread : threads)
    thread.join();
  for (const std::string& bytes : saved)
    EXPECT_EQ(bytes, alone);
}

/// The exact figures are worked out once, whichever thread asks first: threads asking one run at
/// once each read the whole of a fresh run's figures, never a part of them.
TEST(Run, ExactFiguresAskedOnThreadsAtOnceAreWorkedOutOnce) {
  const Contour contour = Contour::Ellipse(5, 3, 2000);
  const std::vector<double> alone = Approximate(contour, {0.05, 0.05}).RecordExactType1();
  ASSERT_GT(alone.size(), 10u);
  for (int round = 0; round < 4; ++round) {
    const rectfit::Run run = Approximate(contour, {0.05, 0.05});
    constexpr int Threads = 8;
    std::vector<std::vector<double>> read(Threads);
    std::vector<const std::vector<double>*> where(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
      threads.emplace_back([&read, &where, &run, t] {
        const std::vector<double>& type1 = run.RecordExactType1();
        where[static_cast<std::size_t>(t)] = &type1;
        read[static_cast<std::size_t>(t)] = type1;
      });
    for (std::thread& thread : threads)
      thread.join();
    for (int t = 0; t < Threads; ++t) {
      EXPECT_EQ(read[static_cast<std::size_t>(t)], alone);
      EXPECT_EQ(where[static_cast<std::size_t>(t)], &run.RecordExactType1());
    }
  }
}

}  // namespace
}  // namespace rectfit
