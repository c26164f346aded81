// Takes the documentation's pictures of the main window from the running window:
//   rectfit-screenshots ellipse OUT.png          Calculate on the defaults
//   rectfit-screenshots file CONTOUR OUT.png     file mode, CONTOUR opened and calculated
//   rectfit-screenshots english OUT.png          Calculate on the defaults, in English
// The window uses the Russian locale, so the fields carry a decimal comma; in English the US one.
// Exits with 1 when a step reports an error, so that no picture of a failure is taken.
#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/mainwindow.h"
#include "calculate/state.h"
#include "core/dialogs.h"
#include "ui/translations.h"

namespace {

// Answers the Open dialog with one file and prints every box that a step shows.
class AnsweringDialogs : public rectfit::Dialogs {
 public:
  explicit AnsweringDialogs(std::string openName) : openName_(std::move(openName)) {}

  std::optional<std::string> OpenFile() override { return openName_; }
  std::optional<std::string> SaveFile() override { return std::nullopt; }
  bool AskYesNo(const std::string& text) override {
    Shown(text);
    return false;
  }
  void Message(const std::string& text) override { Shown(text); }
  void Error(const std::string& text) override { Shown(text); }

  bool AnyShown() const { return anyShown_; }

 private:
  void Shown(const std::string& text) {
    std::fprintf(stderr, "rectfit-screenshots: %s\n", text.c_str());
    anyShown_ = true;
  }

  std::string openName_;
  bool anyShown_ = false;
};

/// Clicks a control as the mouse does, so that the focus and its frame go as they do for a person:
/// a radio button on its circle, a button in its middle.
template <class Control>
void Click(rectfit::TForm1& form, const char* name) {
  auto* control = form.findChild<Control*>(name);
  const bool radio = qobject_cast<QRadioButton*>(control) != nullptr;
  const QPointF at = radio ? QPointF(6, control->height() / 2) : QRectF(control->rect()).center();
  const QPointF global = control->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(control, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(control, &release);
}

int Usage() {
  std::fprintf(stderr,
               "usage: rectfit-screenshots ellipse OUT.png\n"
               "       rectfit-screenshots file CONTOUR OUT.png\n"
               "       rectfit-screenshots english OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = QApplication::arguments();
  const bool fileMode = args.size() == 4 && args[1] == "file";
  const bool english = args.size() == 3 && args[1] == "english";
  if (!fileMode && !english && !(args.size() == 3 && args[1] == "ellipse")) return Usage();
  const QString output = args.last();

  auto state = std::make_unique<rectfit::State>();
  AnsweringDialogs dialogs(fileMode ? args[2].toStdString() : std::string());
  const QLocale locale = english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                 : QLocale(QLocale::Russian, QLocale::Russia);
  const rectfit::Translations translations(locale);
  rectfit::TForm1 form(*state, dialogs, locale);
  form.show();
  QApplication::processEvents();

  if (fileMode) {
    Click<QRadioButton>(form, "RadioButton2");
    Click<QPushButton>(form, "Button5");
  }
  Click<QPushButton>(form, "Button1");
  QApplication::processEvents();
  if (dialogs.AnyShown()) return 1;

  if (!form.grab().save(output)) {
    std::fprintf(stderr, "rectfit-screenshots: cannot write %s\n", qPrintable(output));
    return 1;
  }
  return 0;
}
