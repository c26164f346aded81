#include "draw/pngfile.h"

#include <QBuffer>
#include <QByteArray>

#include "core/fault.h"

namespace rectfit {

std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding into memory fails only when memory does.
  if (!image.save(&buffer, "PNG")) RaiseFault(OutOfMemoryText);
  return bytes.toStdString();
}

}  // namespace rectfit
