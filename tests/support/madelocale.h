#pragma once

// A locale of the C library made for a test by localedef in the test's own folder, and the
// numeric part of the process's locale set to it for as long as the guard lives: the windows and
// the drawing part run under Qt's application, which hands the user's locale to the C library.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace rectfit::testing {

/// LC_NUMERIC of this process in `name` (such as "ru_RU"), compiled from Debian's locale
/// sources into `folder`; Loaded() is false where the sources or localedef are missing.
class NumericLocale {
 public:
  NumericLocale(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path source = "/usr/share/i18n/locales/" + name;
    if (!std::filesystem::exists(source)) return;
    const std::string locales = (folder / "locales").string();
    std::filesystem::create_directories(locales);
    const std::string make =
        "localedef -i " + name + " -f UTF-8 " + locales + "/" + name + ".UTF-8 2>/dev/null";
    if (std::system(make.c_str()) != 0) return;
    setenv("LOCPATH", locales.c_str(), 1);
    loaded_ = std::setlocale(LC_NUMERIC, (name + ".UTF-8").c_str()) != nullptr;
  }
  ~NumericLocale() {
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
  NumericLocale(const NumericLocale&) = delete;
  NumericLocale& operator=(const NumericLocale&) = delete;

  bool Loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

}  // namespace rectfit::testing
