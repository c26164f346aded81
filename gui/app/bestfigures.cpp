/*
 * Puts the best rectangle's two errors, with the locale's decimal separator, and its summed moves
 * into one translated sentence, then compares its edges with the run's current box to decide
 * whether a second sentence follows.
 */
#include "app/bestfigures.h"

#include <QCoreApplication>
#include <cstdint>

#include "calculate/fieldconversion.h"
#include "checks/runboxes.h"
#include "core/realformat.h"
#include "ui/qtlocale.h"

namespace rectfit {

namespace {

/// The context of the figures' translations.
struct BestFigures {
  Q_DECLARE_TR_FUNCTIONS(BestFigures)
};

std::int64_t MoveCount(const LatticeMoves& moves) {
  return moves.I + moves.J + moves.K + moves.L;
}

}  // namespace

QString BestFiguresText(const State& run, const LatticeRectangle& best, const QLocale& locale) {
  const std::string separator = DecimalSeparator(NumberLocaleOf(locale));
  const auto number = [&](double value) {
    return QString::fromStdString(FormatGeneral(value, separator));
  };
  // The two-argument arg fills %1 and %2 in one pass, which leaves %3 for the count.
  QString text = BestFigures::tr("Ошибка 1-го рода %1, 2-го рода %2, шагов %3.")
                     .arg(number(best.Type1), number(best.Type2))
                     .arg(MoveCount(best.Moves));
  const Box greedy = CurrentBox(run);
  // The edges are compared exactly, without tolerance.
  if (best.Rectangle.XMin == greedy.XMin && best.Rectangle.XMax == greedy.XMax &&
      best.Rectangle.YMin == greedy.YMin && best.Rectangle.YMax == greedy.YMax)
    text += ' ' + BestFigures::tr("Это итоговый прямоугольник счёта: зелёный скрывает красный.");
  return text;
}

}  // namespace rectfit
