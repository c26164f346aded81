#include "report/records.h"

#include "rectfit/staterun.h"

namespace rectfit {

std::string RecordsCsv(const EngineState& state, const RunCounters& counters,
                       const std::optional<ContourPolygon>& polygon, double shiftX, double shiftY) {
  // The table shows the records alone, not the results.
  const Run run = RunOfState(state, counters, Results{}, shiftX, shiftY);
  GivePolygon(run, polygon);
  return RecordsCsv(run);
}

}  // namespace rectfit
