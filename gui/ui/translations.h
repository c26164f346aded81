#pragma once

#include <QLocale>
#include <QTranslator>

namespace rectfit {

/// The windows' language while it lives: the program's own translation for the locale where
/// there is one (English), otherwise the design's Russian texts; and Qt's own texts (the
/// standard buttons, the file dialog) in the same language, from Qt's installed translations.
class Translations {
 public:
  explicit Translations(const QLocale& locale);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

 private:
  QTranslator own_;
  QTranslator qt_;
  bool translated_ = false;
  bool qtTranslated_ = false;
};

}  // namespace rectfit
