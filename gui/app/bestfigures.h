#pragma once

#include <QLocale>
#include <QString>

#include "calculate/state.h"
#include "geometry/optimum.h"

namespace rectfit {

/// The figures of the best rectangle of `run`, one line: its exact type I and type II errors
/// and its moves, and whether it is the greedy's own final rectangle (whose red it then hides).
QString BestFiguresText(const State& run, const LatticeRectangle& best, const QLocale& locale);

}  // namespace rectfit
