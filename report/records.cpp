#include "report/records.h"

#include <vector>

#include "checks/runboxes.h"
#include "core/fault.h"
#include "core/realformat.h"

namespace rectfit {

namespace {

/// The edge column of record 1, the starting rectangle, which no move made.
constexpr int NoEdge = 0;

/// One line of the table, field by field.
class CsvRow {
 public:
  CsvRow& Text(std::string_view text) {
    if (fields_ > 0) line_ += ',';
    ++fields_;
    line_ += text;
    return *this;
  }
  CsvRow& Number(double value) { return Text(ShortestText(value)); }
  CsvRow& Optional(const std::optional<double>& value) {
    return Text(value ? ShortestText(*value) : std::string());
  }
  std::string Line() const { return line_ + '\n'; }

 private:
  std::string line_;
  int fields_ = 0;
};

}  // namespace

std::string RecordsCsv(const State& state, const std::optional<ContourPolygon>& polygon,
                       double shiftX, double shiftY) {
  std::string csv(RecordsHeader);
  csv += '\n';
  const std::vector<Box> boxes = RecordBoxes(state, state.StepCount);
  const std::vector<ExactErrors> exacts = ExactErrorsOfRecords(polygon, boxes);
  // The running sum of the cut areas, added in the order and with the stores of the results.
  double cutSoFar = 0;
  for (int r = 1; r <= state.StepCount; ++r) {
    const int edge = state.ChosenEdge[r];
    if (r >= 2) cutSoFar = FiniteOrFault(cutSoFar + state.StepCutArea[r][edge]);
    const Box& box = boxes[static_cast<std::size_t>(r - 1)];
    const ExactErrors& exact = exacts[static_cast<std::size_t>(r - 1)];

    CsvRow row;
    row.Text(std::to_string(r)).Text(std::to_string(r >= 2 ? edge : NoEdge));
    row.Number(box.XMin).Number(box.XMax).Number(box.YMin).Number(box.YMax);
    row.Number(Divide(cutSoFar, state.ContourAreaCopy)).Number(state.StepError2[r][edge]);
    row.Optional(exact.Type1).Optional(exact.Type2);
    for (int j = 1; j <= 4; ++j)
      row.Number(state.StepError2[r][j]);
    for (int j = 1; j <= 4; ++j)
      row.Number(state.StepCutArea[r][j]);
    row.Number(box.XMin + shiftX).Number(box.XMax + shiftX);
    row.Number(box.YMin + shiftY).Number(box.YMax + shiftY);
    csv += row.Line();
  }
  return csv;
}

}  // namespace rectfit
