#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace rectfit {

namespace {

// Where qt_add_translations puts the program's compiled translations.
constexpr auto OwnTranslations = ":/i18n";
// The language of the design's texts, which the sources carry.
const QLocale DesignLocale(QLocale::Russian, QLocale::Russia);

}  // namespace

Translations::Translations(const QLocale& locale) {
  translated_ = own_.load(locale, "rectfit", "_", OwnTranslations);
  if (translated_) QCoreApplication::installTranslator(&own_);
  // Qt's buttons speak the language of the window around them.
  const QLocale shown = translated_ ? locale : DesignLocale;
  qtTranslated_ =
      qt_.load(shown, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (qtTranslated_) QCoreApplication::installTranslator(&qt_);
}

Translations::~Translations() {
  if (qtTranslated_) QCoreApplication::removeTranslator(&qt_);
  if (translated_) QCoreApplication::removeTranslator(&own_);
}

}  // namespace rectfit
