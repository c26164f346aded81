#include "cli/pngfile.h"

#include <QImageWriter>
#include <QSaveFile>
#include <cerrno>

#include "app/state/fault.h"

namespace rectfit {

namespace {

/// The message for an operating system error code.
[[noreturn]] void RaiseFileError(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      RaiseFault("Invalid filename");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      RaiseFault("File access denied");
    case EMFILE:
    case ENFILE:
      RaiseFault("Too many open files");
    default:
      RaiseFault("I/O error " + std::to_string(code));
  }
}

}  // namespace

void WritePng(const QImage& image, const std::string& fileName) {
  QSaveFile file(QString::fromStdString(fileName));
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    // Qt refuses a directory itself, before the system is asked.
    RaiseFileError(errno != 0 ? errno : EISDIR);
  }
  QImageWriter writer(&file, "png");
  errno = 0;
  if (!writer.write(image)) {
    const int code = errno;
    file.cancelWriting();
    RaiseFileError(code != 0 ? code : EIO);
  }
  errno = 0;
  if (!file.commit()) RaiseFileError(errno != 0 ? errno : EIO);
}

}  // namespace rectfit
