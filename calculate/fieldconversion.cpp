/*
 * Turns the text of a number field into a double by a locale's rules, and supplies default texts
 * written with that locale's separator. Both public conversions share one loop, which rewrites
 * locale-specific separators and signs as plain ASCII, feeds them to a DecimalScanner and raises a
 * fault quoting the original text if anything does not fit. The default texts are stored with a
 * comma and adapted on request, so they read back under the same locale.
 */
#include "calculate/fieldconversion.h"

#include <array>

#include "core/decimal.h"
#include "core/fault.h"
#include "core/forminputs.h"

namespace rectfit {

namespace {

[[noreturn]] void RaiseNotANumber(const std::string& text) {
  RaiseFault("'" + text + "' is not a valid floating point value");
}

bool StartsWithAt(const QString& text, qsizetype at, const QString& piece) {
  // An empty piece must not match: every text starts with it, and the caller would then advance by
  // zero and loop forever.
  return !piece.isEmpty() && QStringView(text).mid(at).startsWith(piece);
}

/// The field conversion, with "." taken as a decimal point besides the locale's own separator
/// when `alsoPoint` is set.
double ConvertText(const std::string& text, const QLocale& locale, bool alsoPoint) {
  const QString field = QString::fromStdString(text);
  const QString separator = locale.decimalPoint();
  const QString minus = locale.negativeSign();
  const QString plus = locale.positiveSign();

  qsizetype begin = 0, end = field.size();
  // Only plain spaces at the ends are dropped; the loop below must recognise whatever else
  // remains.
  while (begin < end && field[begin] == u' ')
    ++begin;
  while (end > begin && field[end - 1] == u' ')
    --end;

  DecimalScanner scanner;
  const QString body = field.mid(begin, end - begin);
  for (qsizetype i = 0; i < body.size();) {
    const QChar c = body[i];
    if (c >= u'0' && c <= u'9') {
      scanner.Feed(static_cast<char>(c.unicode()));
      ++i;
    } else if (StartsWithAt(body, i, separator)) {
      scanner.Feed('.');
      i += separator.size();
    } else if (alsoPoint && c == u'.') {
      scanner.Feed('.');
      ++i;
    } else if (c == u'e' || c == u'E') {
      scanner.Feed('e');
      ++i;
    } else if (c == u'-' || StartsWithAt(body, i, minus)) {
      scanner.Feed('-');
      // The ASCII sign is one code unit, but the locale's own may be longer, so the step follows
      // the form matched.
      i += c == u'-' ? 1 : minus.size();
    } else if (c == u'+' || StartsWithAt(body, i, plus)) {
      scanner.Feed('+');
      i += c == u'+' ? 1 : plus.size();
    } else {
      RaiseNotANumber(text);
    }
  }
  if (!scanner.Valid()) RaiseNotANumber(text);
  return scanner.Value();
}

}  // namespace

double FieldToReal(const std::string& text, const QLocale& locale) {
  return ConvertText(text, locale, false);
}

// With a comma locale "0.25" converts here, while FieldToReal raises at the point.
double OptionToReal(const std::string& text, const QLocale& locale) {
  return ConvertText(text, locale, true);
}

std::string DecimalSeparator(const QLocale& locale) {
  return locale.decimalPoint().toStdString();
}

std::string DefaultText(std::string_view commaText, const QLocale& locale) {
  std::string text(commaText);
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) text.replace(comma, 1, DecimalSeparator(locale));
  return text;
}

std::string DefaultFieldText(int edit, const QLocale& locale) {
  // Edit1 to Edit9 as designed; only the step and the threshold hold a decimal separator.
  static constexpr std::array<std::string_view, FileNameEdit + 1> Design = {
      "", "5", "3", "10000", "0,25", "0,1", "0", "0", "0", ""};
  // A negative index becomes a huge unsigned one, so at() throws for it as for one past the end.
  return DefaultText(Design.at(static_cast<std::size_t>(edit)), locale);
}

}  // namespace rectfit
