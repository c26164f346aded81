/*
 * Runs the modal file and message dialogs and hands their answers back as plain strings, with an
 * empty optional for a cancelled file choice. Each file dialog starts from the name last confirmed
 * in it, held in this object, and goes through Confirmed to update that name. Opening also keeps a
 * list of recent files in QSettings, which outlives the object and supplies the starting folder
 * and history.
 */
#include "app/qtdialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace rectfit {

namespace {

const QString Title = "rectfit";
const QString TextFilter = "*.txt";
// The files confirmed in the Open dialog, newest first, in the user's settings.
const QString RecentFilesKey = "recentFiles";
// Applied when the list is written: an eleventh file pushes out the oldest.
constexpr int RecentFiles = 10;
// Every format the window reads, all of them first, then each by itself.
const QString ContourFilters =
    "*.txt *.csv *.wkt *.geojson *.json;;*.txt;;*.csv;;*.wkt;;*.geojson *.json";
const QString ImageFilter = "*.png";
const QString TableFilter = "*.csv";

// The questions that the windows ask, as the translations know them.
[[maybe_unused]] constexpr const char* Questions[] = {
    QT_TRANSLATE_NOOP("QtDialogs", "Выводить промежуточный шаг?"),
};

// A text without a translation comes back unchanged, so a question missing from the catalogue is
// still shown, in its source wording.
QString Translated(const std::string& text) {
  return QCoreApplication::translate("QtDialogs", text.c_str());
}

// An empty name means the dialog was cancelled; `last` then keeps its earlier value for the next
// start.
std::optional<std::string> Confirmed(const QString& fileName, std::string& last) {
  if (fileName.isEmpty()) return std::nullopt;
  last = fileName.toStdString();
  return last;
}

}  // namespace

// The QPointer turns null when its window is destroyed, so a box never gets a dangling parent.
QWidget* QtDialogs::Owner() const {
  return window_ ? window_.data() : QApplication::activeWindow();
}

std::optional<std::string> QtDialogs::OpenFile() {
  return OpenFileFrom({});
}

std::optional<std::string> QtDialogs::OpenFileFrom(const std::string& current) {
  QSettings settings;
  QStringList recent = settings.value(RecentFilesKey).toStringList();
  QFileDialog dialog(Owner(), {}, {}, ContourFilters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The current file where it is; its folder where the file is gone; else the last confirmed.
  const QFileInfo start(QString::fromStdString(current.empty() ? lastOpened_ : current));
  if (start.exists()) {
    dialog.setDirectory(start.absoluteDir());
    // Takes a bare name, so the folder has to be set first.
    dialog.selectFile(start.fileName());
  } else if (!start.filePath().isEmpty() && start.absoluteDir().exists()) {
    dialog.setDirectory(start.absoluteDir());
  } else if (!recent.isEmpty()) {
    // Reached in a new session, when nothing has been confirmed yet.
    dialog.setDirectory(QFileInfo(recent.front()).absolutePath());
  }
  QStringList folders;
  for (const QString& file : recent) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!folders.contains(folder)) folders << folder;
  }
  dialog.setHistory(folders);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().front();
  // Removing before prepending moves a file chosen again to the front instead of listing it twice.
  recent.removeAll(chosen);
  recent.prepend(chosen);
  settings.setValue(RecentFilesKey, recent.mid(0, RecentFiles));
  return Confirmed(chosen, lastOpened_);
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
  // Escape or closing the box counts as No, while Enter takes the default Yes.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::Message(const std::string& text) {
  // Shown as given: unlike AskYesNo, the text must arrive already translated.
  QMessageBox box(QMessageBox::NoIcon, Title, QString::fromStdString(text), QMessageBox::Ok,
                  Owner());
  box.exec();
}

void QtDialogs::Error(const std::string& text) {
  QMessageBox::critical(Owner(), Title, QString::fromStdString(text));
}

}  // namespace rectfit
