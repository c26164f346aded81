/*
 * Words an exception for the windows' error box, giving a lattice step fault advice that names the
 * window's own field.
 */
#include "ui/windowerrors.h"

#include <QCoreApplication>
#include <QString>

#include "core/fault.h"

namespace rectfit {

std::string WindowErrorText(const std::exception& error) {
  // The pointer form of the cast gives null for other exceptions, which then keep their general
  // message.
  const auto* lattice = dynamic_cast<const LatticeStepFault*>(&error);
  if (lattice == nullptr) return ErrorMessage(error);
  // The lattice's step is the window's own step field.
  QString hint = QCoreApplication::translate("WindowErrors", "выберите шаг крупнее в поле «Шаг»");
  // Without a suggested step the hint simply ends after the field's name.
  if (!lattice->Suggested().empty()) {
    hint += QCoreApplication::translate("WindowErrors", ", например %1")
                .arg(QString::fromStdString(lattice->Suggested()));
  }
  return lattice->Problem() + "; " + hint.toStdString();
}

void ReportWindowError(Dialogs& dialogs, const std::exception& error) {
  dialogs.Error(DisplayText(WindowErrorText(error)));
}

}  // namespace rectfit
