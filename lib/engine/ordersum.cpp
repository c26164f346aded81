/*
 * Adds terms to a running sum part by part, in whole units of the sum's scale where possible,
 * otherwise one at a time in order.
 */
#include "engine/ordersum.h"

#include <algorithm>

#include "engine/kernels.h"

namespace rectfit {

double AddInOrder(double sum, const double* terms, int count) {
  for (int start = 0; start < count; start += PartTerms) {
    const int n = std::min(PartTerms, count - start);
    const double* t = terms + start;
    SumInUnits units = InUnits(sum);
    std::int64_t low = 0, high = 0;
    // The sum is replaced only after all three steps succeed, so a part that fails midway is added
    // below from the untouched value.
    if (UnitsUsable(units.Binade) && RoundToUnits(t, n, UnitScale(units.Binade), low, high) &&
        AddUnits(units, low, high)) {
      sum = FromUnits(units);
      continue;
    }
    for (int i = 0; i < n; ++i)
      sum += t[i];
  }
  return sum;
}

}  // namespace rectfit
