#pragma once

#include <functional>

#include "core/state.h"

/// The engine written out step by step, without any caching or reordering: the judge that the
/// fast engine must match bit for bit. Same routines and run variants as rectfit's engine.
namespace rectfit::reference {

/// Which counters and variants a run uses (as the engine's RunContext).
struct RunContext {
  int& SourceKind;
  int& StepCount;
  int& LoopIndex;
  bool SkipZeroStartArea = false;
  double* GraphContourArea = nullptr;
  std::function<void(int edge)> AfterMove;
};

RunContext CalculateRun(State& state);
RunContext ReplayRun(State& state, int& counter);

void StartRun(State& state, RunContext& run);
void EvaluateCandidates(State& state, RunContext& run);
void ChooseEdge(State& state, RunContext& run);
void IterateMoves(State& state, RunContext& run);

struct Results {
  double Type1 = 0;
  double Type2 = 0;
  int Moves = 0;
};
Results ShowResults(State& state, RunContext& run);

}  // namespace rectfit::reference
