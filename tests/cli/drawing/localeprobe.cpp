// Prints the user's locale as Qt's system locale has it and as rectfit-cli reads it from the
// environment without Qt ("undecided" where the table leaves it to Qt), one line each.

#include <QLocale>
#include <cstdlib>
#include <iostream>

#include "locales/locales.h"
#include "ui/qtlocale.h"

namespace {

void Print(const rectfit::NumberLocale& locale) {
  std::cout << locale.Name << ' ' << locale.Language << " [" << locale.DecimalPoint << "] ["
            << locale.NegativeSign << "] [" << locale.PositiveSign << "]\n";
}

}  // namespace

int main() {
  Print(rectfit::NumberLocaleOf(QLocale::system()));
  const std::optional<rectfit::NumberLocale> read = rectfit::EnvironmentLocale(std::getenv);
  if (read) {
    Print(*read);
  } else {
    std::cout << "undecided\n";
  }
}
