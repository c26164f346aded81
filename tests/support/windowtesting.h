#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "scripteddialogs.h"
#include "testing.h"
#include "windowstate.h"

namespace rectfit::testing {

inline const QLocale Russian(QLocale::Russian, QLocale::Russia);
inline const QLocale English(QLocale::English, QLocale::UnitedStates);

/// The main window on a fresh state with scripted dialogs, shown on the screen and driven by
/// its controls' object names as a person would drive it.
class Window {
 public:
  explicit Window(const QLocale& locale = Russian) : form(*state, dialogs, locale) {
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  std::unique_ptr<State> state = FreshState();
  ScriptedDialogs dialogs;
  TForm1 form;

  template <class Control = QWidget>
  Control& Find(const char* name) {
    Control* control = form.findChild<Control*>(name);
    if (!control) throw std::runtime_error(std::string("no control ") + name);
    return *control;
  }

  /// A left click where a person would click: a radio button on its circle, others in the middle.
  void Click(const char* name) {
    QWidget& control = Find(name);
    const bool radio = qobject_cast<QRadioButton*>(&control) != nullptr;
    const QPoint at = radio ? QPoint(6, control.height() / 2) : control.rect().center();
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, at);
  }

  /// Replaces a field's text by typing: select all, erase, type.
  void Type(const char* name, const QString& text) {
    QLineEdit& edit = Find<QLineEdit>(name);
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, text);
  }

  std::string Text(const char* name) { return Find<QLineEdit>(name).text().toStdString(); }
  bool Shown(const char* name) { return Find(name).isVisible(); }
};

/// One thing a person does in a table row.
using Step = std::function<void(Window&)>;

inline Step Click(const char* name) {
  return [=](Window& w) { w.Click(name); };
}
inline Step Type(const char* name, const char* text) {
  return [=](Window& w) { w.Type(name, QString::fromUtf8(text)); };
}
/// Clicks Open and confirms `name` in its dialog, or cancels it when there is none.
inline Step ClickOpen(std::optional<std::string> name) {
  return [=](Window& w) {
    w.dialogs.OpenAnswers.push_back(name);
    w.Click("Button5");
  };
}
/// Clicks Save and confirms `name` in its dialog, or cancels it when there is none.
inline Step ClickSave(std::optional<std::string> name) {
  return [=](Window& w) {
    w.dialogs.SaveAnswers.push_back(name);
    w.Click("Button4");
  };
}
inline const Step ClickCalculate = [](Window& w) { w.Click("Button1"); };
inline const Step ChooseFileMode = [](Window& w) { w.Click("RadioButton2"); };
inline const Step ChooseEllipseMode = [](Window& w) { w.Click("RadioButton1"); };

inline void Perform(Window& w, const std::vector<Step>& steps) {
  for (const Step& step : steps)
    step(w);
}

}  // namespace rectfit::testing
