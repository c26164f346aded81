/*
 * Shows the program's file choices, questions and messages as Qt boxes, each parented to whichever
 * window is active at the moment of the call and holding the caller until it is closed. Both file
 * dialogs hand their result to one helper, which tells a cancelled choice from a confirmed one and
 * records the name where the next dialog of the same kind will start.
 */
#include "app/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

namespace rectfit {

namespace {

const QString Title = "rectfit";
const QString TextFilter = "*.txt";

std::optional<std::string> Confirmed(const QString& fileName, std::string& last) {
  // Qt gives an empty name on cancel; returning before the assignment keeps the earlier starting
  // file.
  if (fileName.isEmpty()) return std::nullopt;
  last = fileName.toStdString();
  return last;
}

}  // namespace

std::optional<std::string> QtDialogs::OpenFile() {
  const QString name = QFileDialog::getOpenFileName(
      QApplication::activeWindow(), {}, QString::fromStdString(lastOpened_), TextFilter);
  return Confirmed(name, lastOpened_);
}

std::optional<std::string> QtDialogs::SaveFile() {
  const QString name = QFileDialog::getSaveFileName(QApplication::activeWindow(), {},
                                                    QString::fromStdString(lastSaved_), TextFilter,
                                                    nullptr, QFileDialog::DontConfirmOverwrite);
  return Confirmed(name, lastSaved_);
}

bool QtDialogs::AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, Title, QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Yes);
  // Enter answers Yes, but Escape or closing the box counts as No.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::Message(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, Title, QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void QtDialogs::Error(const std::string& text) {
  QMessageBox::critical(QApplication::activeWindow(), Title, QString::fromStdString(text));
}

}  // namespace rectfit
