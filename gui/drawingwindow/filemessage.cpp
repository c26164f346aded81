#include "drawingwindow/filemessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "core/fault.h"
#include "io/fileerror.h"
#include "ui/windowerrors.h"

namespace rectfit {

namespace {

/// The fewest points that enclose an area.
constexpr int MinContourPoints = 3;

/// The context of the messages' translations.
struct FileMessage {
  Q_DECLARE_TR_FUNCTIONS(FileMessage)
};

/// The operating system's cause of a failed file operation, in the window's language; empty
/// where the system's sentence says it already.
QString CauseOf(int errorCode) {
  switch (errorCode) {
    case 0:
      return {};
    case ENOENT:
      return FileMessage::tr("нет такого файла или папки");
    case EACCES:
    case EPERM:
      return FileMessage::tr("нет прав доступа");
    case EISDIR:
      return FileMessage::tr("это папка, а не файл");
    case ENOTDIR:
      return FileMessage::tr("часть пути не папка");
    case ENOSPC:
      return FileMessage::tr("на диске нет места");
    case EROFS:
      return FileMessage::tr("файловая система только для чтения");
    case EMFILE:
    case ENFILE:
      return {};
    default: {
      // strerrordesc_np is safe on any thread; the rare causes keep the system's English.
      const char* description = strerrordesc_np(errorCode);
      return description != nullptr ? QString::fromUtf8(description) : QString();
    }
  }
}

}  // namespace

QString FileErrorText(const std::exception& error, const std::string& file, int points) {
  QString text = QString::fromStdString(DisplayText(WindowErrorText(error)));
  const auto* fault = dynamic_cast<const FileFault*>(&error);
  if (fault == nullptr) {
    if (file.empty() || points < 0 || points >= MinContourPoints) return text;
    return text + "\n\n" +
           FileMessage::tr("Файл: %1. Причина: точек в нём %2, а контуру их нужно не меньше %3.")
               .arg(QString::fromStdString(file))
               .arg(points)
               .arg(MinContourPoints);
  }
  if (file.empty()) {
    if (fault->what() != std::string_view(InvalidFilenameText)) return text;
    return text + "\n\n" + FileMessage::tr("Файл не выбран: нажмите «Открыть».");
  }
  QString where = fault->Line() > 0
                      ? FileMessage::tr("Файл: %1, строка %2.")
                            .arg(QString::fromStdString(file))
                            .arg(fault->Line())
                      : FileMessage::tr("Файл: %1.").arg(QString::fromStdString(file));
  const QString cause = CauseOf(fault->ErrorCode());
  if (!cause.isEmpty()) where += ' ' + FileMessage::tr("Причина: %1.").arg(cause);
  return text + "\n\n" + where;
}

void ReportFileError(Dialogs& dialogs, const std::exception& error, const std::string& file,
                     int points) {
  dialogs.Error(FileErrorText(error, file, points).toStdString());
}

std::optional<std::string> ChooseSaveName(
    Dialogs& dialogs, const std::function<std::optional<std::string>()>& choose,
    const std::function<std::string(std::string_view)>& finalName) {
  while (const std::optional<std::string> chosen = choose()) {
    const std::string name = finalName(*chosen);
    const QString shown = QString::fromStdString(name);
    // A folder of that name is no file to replace: the write says why it fails.
    const QFileInfo existing(shown);
    if (!existing.exists() || existing.isDir()) return name;
    if (dialogs.AskYesNo(
            FileMessage::tr("Файл %1 уже существует. Заменить его?").arg(shown).toStdString()))
      return name;
  }
  return std::nullopt;
}

}  // namespace rectfit
