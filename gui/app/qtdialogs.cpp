#include "app/qtdialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

namespace rectfit {

namespace {

const QString Title = "rectfit";
const QString TextFilter = "*.txt";
// Every format the window reads, all of them first, then each by itself.
const QString ContourFilters =
    "*.txt *.csv *.wkt *.geojson *.json;;*.txt;;*.csv;;*.wkt;;*.geojson *.json";
const QString ImageFilter = "*.png";
const QString TableFilter = "*.csv";

// The questions that the windows ask, as the translations know them.
[[maybe_unused]] constexpr const char* Questions[] = {
    QT_TRANSLATE_NOOP("QtDialogs", "Выводить промежуточный шаг?"),
};

QString Translated(const std::string& text) {
  return QCoreApplication::translate("QtDialogs", text.c_str());
}

std::optional<std::string> Confirmed(const QString& fileName, std::string& last) {
  if (fileName.isEmpty()) return std::nullopt;
  last = fileName.toStdString();
  return last;
}

}  // namespace

QWidget* QtDialogs::Owner() const {
  return window_ ? window_.data() : QApplication::activeWindow();
}

std::optional<std::string> QtDialogs::OpenFile() {
  const QString name = QFileDialog::getOpenFileName(
      Owner(), {}, QString::fromStdString(lastOpened_), ContourFilters);
  return Confirmed(name, lastOpened_);
}

std::optional<std::string> QtDialogs::SaveFile() {
  const QString name =
      QFileDialog::getSaveFileName(Owner(), {}, QString::fromStdString(lastSaved_), TextFilter,
                                   nullptr, QFileDialog::DontConfirmOverwrite);
  return Confirmed(name, lastSaved_);
}

std::optional<std::string> QtDialogs::SaveImageFile() {
  const QString name =
      QFileDialog::getSaveFileName(Owner(), {}, QString::fromStdString(lastImage_), ImageFilter,
                                   nullptr, QFileDialog::DontConfirmOverwrite);
  return Confirmed(name, lastImage_);
}

std::optional<std::string> QtDialogs::SaveTableFile() {
  const QString name =
      QFileDialog::getSaveFileName(Owner(), {}, QString::fromStdString(lastTable_), TableFilter,
                                   nullptr, QFileDialog::DontConfirmOverwrite);
  return Confirmed(name, lastTable_);
}

bool QtDialogs::AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, Title, Translated(text),
                  QMessageBox::Yes | QMessageBox::No, Owner());
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::Message(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, Title, QString::fromStdString(text), QMessageBox::Ok,
                  Owner());
  box.exec();
}

void QtDialogs::Error(const std::string& text) {
  QMessageBox::critical(Owner(), Title, QString::fromStdString(text));
}

}  // namespace rectfit
