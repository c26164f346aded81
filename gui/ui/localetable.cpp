// Writes to the file its argument names the table of the locales that rectfit-cli knows without Qt:
// for every name below, the locale that Qt's QLocale reads it as. Run at build time, so the table
// holds the very data of the Qt that the windows are built with.

#include <QLocale>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "ui/qtlocale.h"

namespace {

/// The text as a C++ string literal; bytes beyond ASCII as fixed-width octal escapes.
std::string Literal(const std::string& text) {
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      literal += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      literal += escape;
    }
  }
  return literal + "\"";
}

/// Whether a codeset or a modifier after the name leaves Qt's reading of it as it is, which the
/// lookup relies on when it cuts them off.
bool SuffixesIgnored(const QString& name) {
  const rectfit::NumberLocale plain = rectfit::NumberLocaleOf(QLocale(name));
  for (const char* suffix : {".UTF-8", "@euro", ".ISO-8859-1@latin"})
    if (!(rectfit::NumberLocaleOf(QLocale(name + QString::fromLatin1(suffix))) == plain))
      return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::set<QString> keys = {"C", "POSIX"};
  std::set<std::string> listed;
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    keys.insert(locale.name());
    keys.insert(QLocale::languageToCode(locale.language()));
    listed.insert(locale.name().toStdString());
  }
  std::map<std::string, rectfit::NumberLocale> table;
  for (const QString& key : keys)
    if (SuffixesIgnored(key)) table[key.toStdString()] = rectfit::NumberLocaleOf(QLocale(key));

  std::fprintf(out, "// Written by rectfit-locale-table from Qt %s; do not edit.\n", qVersion());
  std::fprintf(out, "#include \"locales/knownlocales.h\"\n\nnamespace rectfit {\n\n");
  std::fprintf(out, "namespace {\n\nconstexpr KnownLocale Table[] = {\n");
  for (const auto& [key, locale] : table)
    std::fprintf(out, "    {%s, %s, %s, %s, %s, %s},\n", Literal(key).c_str(),
                 Literal(locale.Name).c_str(), Literal(locale.Language).c_str(),
                 Literal(locale.DecimalPoint).c_str(), Literal(locale.NegativeSign).c_str(),
                 Literal(locale.PositiveSign).c_str());
  std::fprintf(out, "};\n\nconstexpr std::string_view Names[] = {\n");
  for (const std::string& name : listed)
    std::fprintf(out, "    %s,\n", Literal(name).c_str());
  std::fprintf(out, "};\n\n}  // namespace\n\n");
  std::fprintf(out, "const std::span<const KnownLocale> KnownLocales(Table);\n");
  std::fprintf(out, "const std::span<const std::string_view> ListedLocaleNames(Names);\n\n");
  std::fprintf(out, "}  // namespace rectfit\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
