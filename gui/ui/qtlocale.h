#pragma once

#include <QLocale>

#include "core/numberlocale.h"

namespace rectfit {

/// What the fields and results take from a Qt locale. Header-only, so that the Qt-free library
/// of this folder links no Qt; the windows, the drawing part and the table's generator use it.
inline NumberLocale NumberLocaleOf(const QLocale& locale) {
  NumberLocale number;
  number.Name = locale.name().toStdString();
  number.Language = QLocale::languageToCode(locale.language()).toStdString();
  number.DecimalPoint = locale.decimalPoint().toStdString();
  number.NegativeSign = locale.negativeSign().toStdString();
  number.PositiveSign = locale.positiveSign().toStdString();
  return number;
}

}  // namespace rectfit
