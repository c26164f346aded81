// The Qt dialogs as a person meets them: each box in front of the window that asks, and the
// standard buttons in the window's language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/qtdialogs.h"
#include "ui/translations.h"
#include "windowtesting.h"

namespace rectfit::testing {
namespace {

/// What was on the screen while a dialog was up.
struct Seen {
  QWidget* parent = nullptr;
  std::string buttons;  // the buttons' texts without their access keys, in the box's order
};

/// Runs `show`, which opens a modal dialog; notes the dialog's parent and buttons, then closes it.
Seen WhileShown(const std::function<void()>& show) {
  Seen seen;
  QTimer::singleShot(0, [&seen] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    seen.parent = dialog->parentWidget();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      for (QAbstractButton* button : box->buttons())
        seen.buttons +=
            (seen.buttons.empty() ? "" : " ") + button->text().remove('&').toStdString();
    }
    dialog->close();
  });
  show();
  return seen;
}

TEST(QtDialogs, EachBoxBelongsToTheWindowThatAsks) {
  struct Row {
    const char* name;
    std::function<void(QtDialogs&)> show;
  };
  const Row rows[] = {
      {"question", [](QtDialogs& d) { d.AskYesNo("Выводить промежуточный шаг?"); }},
      {"message", [](QtDialogs& d) { d.Message("Error"); }},
      {"error box", [](QtDialogs& d) { d.Error("Invalid filename."); }},
      {"open dialog", [](QtDialogs& d) { d.OpenFile(); }},
      {"save dialog", [](QtDialogs& d) { d.SaveFile(); }},
  };
  // The main window is active, as it still is while a window it opened comes up.
  Window main(Russian);
  QWidget opened;
  opened.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
  main.form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.form));
  QtDialogs dialogs(&opened);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Seen seen = WhileShown([&] { row.show(dialogs); });
    EXPECT_EQ(seen.parent, &opened);
  }
}

TEST(QtDialogs, StandardButtonsSpeakTheWindowsLanguage) {
  struct Row {
    const char* name;
    QLocale locale;
    std::string question;  // the buttons of the Yes/No box
    std::string message;   // the button of the plain box
  };
  const Row rows[] = {
      {"Russian", Russian, "Да Нет", "OK"},
      {"English", English, "Yes No", "OK"},
      // No translation of the program: its windows speak Russian, and so do Qt's buttons.
      {"German", QLocale(QLocale::German, QLocale::Germany), "Да Нет", "OK"},
      {"C", QLocale::c(), "Да Нет", "OK"},
  };
  QWidget window;
  window.show();
  QtDialogs dialogs(&window);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Translations translations(row.locale);
    EXPECT_EQ(WhileShown([&] { dialogs.AskYesNo("?"); }).buttons, row.question);
    EXPECT_EQ(WhileShown([&] { dialogs.Message("?"); }).buttons, row.message);
  }
}

}  // namespace
}  // namespace rectfit::testing
