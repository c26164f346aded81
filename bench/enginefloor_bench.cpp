// The floor of the fast engine on the long run: only the work that no engine summing in whole
// units can leave out, replayed over the run's evaluations. Worked out beforehand, untimed:
// for every evaluation and band, which parts of 32 segments have terms other than at the band's
// last evaluation, and which parts the running sum cannot take in units (it leaves its binade
// in them, a term is halfway between two units or too large beside the sum) while their terms
// or the sum entering them changed. Timed: computing and rounding the changed terms with the
// engine's kernels (the cheaper kernel where a part's segments all take one test), and adding
// the terms of the parts that must go one by one, one addition after another (their zeros left
// out). Units of a part that takes one test are rounded once for both bands of a pair, as the
// engine shares them. Not timed: any finding of the changed parts, the walk over the blocks,
// the bookkeeping of what is kept. So the engine, which works in the same parts and units,
// cannot go below this figure; the rest of its time is that bookkeeping.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "calculate/calculate.h"
#include "calculate/state.h"
#include "contour/ellipse.h"
#include "core/fault.h"
#include "engine/bandsum.h"
#include "engine/engine.h"
#include "engine/kernels.h"
#include "engine/ordersum.h"
#include "engine/segments.h"

namespace rectfit {
namespace {

using Clock = std::chrono::steady_clock;

double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

/// A run of consecutive changed parts of one band that take one test (or none, Mixed) and are
/// rounded at one binade.
struct TermJob {
  int First = 0;  // first segment
  int Count = 0;  // segments
  PartShape Shape = PartShape::Mixed;
  double Scale = 0;  // 0: terms only (the sum is not in a usable binade)
};

/// One band of one evaluation: its limits, the changed terms to compute and the one-by-one
/// additions: part n adds the pool's terms from TermsFirst + PartEnds[n - 1] (0 for the first)
/// to TermsFirst + PartEnds[n], starting from Entries[n].
struct BandWork {
  Band K = Band::RightMovedIn;
  BandLimits Lim;
  std::vector<TermJob> Jobs;
  std::vector<double> Entries;  // the running sum entering each one-by-one part
  std::vector<int> PartEnds;    // end of each one-by-one part in the pool
  std::size_t TermsFirst = 0;
};

/// The last units rounded for a part that takes one test, per pair of bands (vertical [1],
/// horizontal [0]).
struct SharedPart {
  PartShape Shape = PartShape::Mixed;
  std::uint64_t Factor = 0;
  double Scale = 0;
};

struct FloorPlan {
  std::unique_ptr<State> Run;
  std::array<std::vector<SharedPart>, 2> Shared;
  std::shared_ptr<SegmentCache> Cache;
  std::vector<BandWork> Work;
  std::vector<double> OneByOne;  // the terms of every one-by-one part, in order
  long ChangedSegments = 0, OneByOneTerms = 0, Evaluations = 0;
};

/// The test segment i takes in a band (0 outside, 1 within, 2 first edge, 3 second edge, 4 none
/// of them: a zero term inside the band).
int TestOf(const BandInputs& in, const BandLimits& lim, int i) {
  const double p = in.P[i], q = in.Q[i];
  if (!(lim.Lo <= p && p <= lim.Hi)) return 0;
  int test = (lim.QLo <= q && q <= lim.QHi) ? 1 : 4;
  const bool first = in.Vertical ? q >= lim.QHi : q <= lim.QLo;
  const bool second = in.Vertical ? q <= lim.QLo : q >= lim.QHi;
  if (first) test = 2;
  if (second) test = 3;
  return test;
}

PartShape ShapeOfPart(const BandInputs& in, const BandLimits& lim, int first, int count) {
  const int test = TestOf(in, lim, first);
  for (int i = first + 1; i < first + count; ++i) {
    if (TestOf(in, lim, i) != test) return PartShape::Mixed;
  }
  switch (test) {
    case 1:
      return PartShape::Within;
    case 2:
      return PartShape::FirstEdge;
    case 3:
      return PartShape::SecondEdge;
    default:
      return PartShape::Mixed;
  }
}

Evaluation CandidatesOf(const State& s) {
  Evaluation e;
  e.CandXMax = FiniteOrFault(s.BoxXMax - s.Step);
  e.CandXMin = FiniteOrFault(s.BoxXMin + s.Step);
  e.CandYMax = FiniteOrFault(s.BoxYMax - s.Step);
  e.CandYMin = FiniteOrFault(s.BoxYMin + s.Step);
  return e;
}

void ResetBox(State& s) {
  s.BoxXMax = s.DataXMax;
  s.BoxXMin = s.DataXMin;
  s.BoxYMax = s.DataYMax;
  s.BoxYMin = s.DataYMin;
}

/// Plans one band of one evaluation from its terms now and at its last evaluation.
void PlanBand(FloorPlan& plan, const BandInputs& in, BandWork& work, const std::vector<double>& now,
              const std::vector<double>& then, std::vector<std::uint64_t>& entries, bool first) {
  const SegmentCache& cache = *plan.Cache;
  double sum = 0;
  work.TermsFirst = plan.OneByOne.size();
  TermJob job;
  const auto flush = [&] {
    if (job.Count > 0) work.Jobs.push_back(job);
    job = TermJob{};
  };
  for (int part = 0; part < cache.Parts; ++part) {
    const int begin = part * PartTerms;
    const int count = std::min(PartTerms, cache.Segments - begin);
    const double* t = now.data() + begin;
    const bool zeros = std::all_of(t, t + count, [](double v) { return v == 0; });
    if (zeros) {
      flush();
      continue;
    }
    const bool termsChanged =
        first || std::memcmp(t, then.data() + begin, sizeof(double) * count) != 0;
    const bool entryChanged = first || entries[part] != std::bit_cast<std::uint64_t>(sum);
    entries[part] = std::bit_cast<std::uint64_t>(sum);
    const SumInUnits at = InUnits(sum);
    const double scale = UnitsUsable(at.Binade) ? UnitScale(at.Binade) : 0.0;
    std::int64_t low = 0, high = 0;
    SumInUnits units = at;
    const bool inUnits =
        scale != 0 && RoundToUnits(t, count, scale, low, high) && AddUnits(units, low, high);
    const PartShape shape =
        termsChanged ? ShapeOfPart(in, work.Lim, begin, count) : PartShape::Mixed;
    // Units of a part that takes one test, for one factor, at one binade, serve every band
    // that sees the part so; the other band of the pair may have rounded them already.
    const std::uint64_t factor =
        shape == PartShape::FirstEdge    ? std::bit_cast<std::uint64_t>(in.FirstFactor)
        : shape == PartShape::SecondEdge ? std::bit_cast<std::uint64_t>(in.SecondFactor)
                                         : 0;
    SharedPart& shared = plan.Shared[in.Vertical ? 1 : 0][part];
    const bool sharedNow = termsChanged && shape != PartShape::Mixed && scale != 0 && inUnits &&
                           shared.Shape == shape && shared.Factor == factor &&
                           shared.Scale == scale;
    if (termsChanged && shape != PartShape::Mixed && scale != 0)
      shared = SharedPart{shape, factor, scale};
    if (termsChanged && !sharedNow) {
      plan.ChangedSegments += count;
      // Only parts rounded in units go together (BlockUnits); the others one at a time.
      if (job.Count > 0 && (job.Shape != shape || job.Scale != scale || scale == 0 ||
                            shape == PartShape::Mixed || count % 4 != 0))
        flush();
      if (job.Count == 0) job = TermJob{begin, 0, shape, scale};
      job.Count += count;
      if (shape == PartShape::Mixed || scale == 0) flush();
    } else {
      flush();
    }
    const double before = sum;
    for (int i = 0; i < count; ++i)
      sum += t[i];
    if (!inUnits && (termsChanged || entryChanged)) {
      work.Entries.push_back(before);
      // A sum that starts at +0 is never -0, so adding 0 leaves it as it is: zeros are left out.
      for (int i = 0; i < count; ++i) {
        if (t[i] != 0) plan.OneByOne.push_back(t[i]);
      }
      work.PartEnds.push_back(static_cast<int>(plan.OneByOne.size() - work.TermsFirst));
    }
  }
  flush();
  plan.OneByOneTerms += static_cast<long>(plan.OneByOne.size() - work.TermsFirst);
}

std::unique_ptr<FloorPlan> MakePlan() {
  auto plan = std::make_unique<FloorPlan>();
  plan->Run = std::make_unique<State>();
  State& s = *plan->Run;
  FieldForm form;
  form.Edit[SemiAxisAEdit] = "5";
  form.Edit[SemiAxisBEdit] = "3";
  form.Edit[PointsEdit] = "9999";
  form.Edit[StepEdit] = "0.001";
  form.Edit[ThresholdEdit] = "0.02";
  s.MinError2 = form.FieldValue(ThresholdEdit);
  s.Step = form.FieldValue(StepEdit);
  GenerateEllipse(s, form, s.LoopIndex);
  ResetBox(s);
  RunContext run = CalculateRun(s);
  StartRun(s, run);
  IterateMoves(s, run);
  const int records = run.StepCount;
  plan->Cache = std::make_shared<SegmentCache>();
  PrepareSegments(s, false, *plan->Cache);
  const SegmentCache& cache = *plan->Cache;
  for (auto& shared : plan->Shared)
    shared.resize(static_cast<std::size_t>(cache.Parts));

  ResetBox(s);
  std::array<std::vector<double>, 9> last;
  std::array<std::vector<std::uint64_t>, 9> entries;
  for (auto& e : entries)
    e.assign(static_cast<std::size_t>(cache.Parts), 0);
  std::vector<double> terms(static_cast<std::size_t>(cache.Parts) * PartTerms);
  std::vector<PartJob> jobs(static_cast<std::size_t>(cache.Parts));
  std::vector<PartUnits> ignored(static_cast<std::size_t>(cache.Parts));
  for (int r = 2; r <= records; ++r) {
    const Evaluation candidates = CandidatesOf(s);
    for (const Band band : AllBands) {
      const int k = IndexOf(band);
      BandWork work;
      work.K = band;
      work.Lim = BandLimitsOf(s, candidates, band);
      const BandInputs in = BandInputsOf(s, cache, band, work.Lim);
      for (int part = 0; part < cache.Parts; ++part) {
        const int begin = part * PartTerms;
        jobs[part] =
            PartJob{begin, std::min(PartTerms, cache.Segments - begin), PartShape::Mixed, part};
      }
      BandPartTermUnits(in, work.Lim, jobs.data(), cache.Parts, 0.0, terms.data(), ignored.data());
      std::vector<double> now(terms.begin(), terms.begin() + cache.Segments);
      PlanBand(*plan, in, work, now, last[k], entries[k], r == 2);
      last[k] = std::move(now);
      plan->Work.push_back(std::move(work));
    }
    ++plan->Evaluations;
    MoveEdge(static_cast<Edge>(s.ChosenEdge[r]), s.Step, s.BoxXMin, s.BoxXMax, s.BoxYMin,
             s.BoxYMax);
  }
  return plan;
}

/// The work of one band: the changed terms computed and rounded, the one-by-one parts added.
/// Not inlined, so that a profile can count it alone (callgrind --toggle-collect='*DoBand*').
[[gnu::noinline]] double DoBand(const FloorPlan& plan, const BandWork& work, double* terms) {
  const State& s = *plan.Run;
  const SegmentCache& cache = *plan.Cache;
  const BandInputs in = BandInputsOf(s, cache, work.K, work.Lim);
  double check = 0;
  for (const TermJob& job : work.Jobs) {
    std::int64_t low = 0, high = 0;
    if (job.Shape != PartShape::Mixed && job.Scale != 0) {
      BlockUnits(in, job.Shape, job.First, job.Count, job.Scale, low, high);
    } else {
      PartUnits units[1];
      const PartJob part{job.First, job.Count, job.Shape, 0};
      BandPartTermUnits(in, work.Lim, &part, 1, job.Scale, terms, units);
      low = units[0].Low;
    }
    check += static_cast<double>(low + high);
  }
  const double* pool = plan.OneByOne.data() + work.TermsFirst;
  int begin = 0;
  for (std::size_t n = 0; n < work.Entries.size(); ++n) {
    double sum = work.Entries[n];
    for (int i = begin; i < work.PartEnds[n]; ++i)
      sum += pool[i];
    begin = work.PartEnds[n];
    check += sum;
  }
  return check;
}

void BM_LongRunFloor(benchmark::State& bench) {
  static const std::unique_ptr<FloorPlan> plan = MakePlan();
  std::array<double, TermsRoom> terms{};
  const auto begin = Clock::now();
  for (auto _ : bench) {
    double check = 0;
    for (const BandWork& work : plan->Work)
      check += DoBand(*plan, work, terms.data());
    benchmark::DoNotOptimize(check);
  }
  const double elapsed = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
  const double evaluations = static_cast<double>(plan->Evaluations);
  bench.counters["moves"] = evaluations;
  bench.counters["ns_per_segment"] =
      elapsed / (evaluations * plan->Cache->Segments * static_cast<double>(bench.iterations()));
  bench.counters["changed_per_eval"] = static_cast<double>(plan->ChangedSegments) / evaluations;
  bench.counters["one_by_one_per_eval"] = static_cast<double>(plan->OneByOneTerms) / evaluations;
}
BENCHMARK(BM_LongRunFloor)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);

}  // namespace
}  // namespace rectfit
