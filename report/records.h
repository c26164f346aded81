#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/state.h"
#include "geometry/exact.h"

namespace rectfit {

/// The header row of the records table.
inline constexpr std::string_view RecordsHeader =
    "record,edge,xmin,xmax,ymin,ymax,type1,type2,exact_type1,exact_type2,error2_1,error2_2,"
    "error2_3,error2_4,cut_area_1,cut_area_2,cut_area_3,cut_area_4,input_xmin,input_xmax,"
    "input_ymin,input_ymax";

/// Calculate's run as CSV, one row per record 1 to StepCount after the header: the edge moved
/// (0 for record 1, which moves none), the rectangle after the move, the estimated type I error
/// of the moves so far and the chosen candidate's type II entry (the values the graph plots),
/// the exact errors of that rectangle (empty when absent), the record's four StepError2 and
/// StepCutArea entries, and the rectangle in the file's own coordinates: plus `shiftX` and
/// `shiftY`, the amounts the reader subtracted. Numbers in the shortest text that reads back as
/// the same double.
std::string RecordsCsv(const State& state, const std::optional<ContourPolygon>& polygon,
                       double shiftX = 0, double shiftY = 0);

}  // namespace rectfit
