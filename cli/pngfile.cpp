#include "cli/pngfile.h"

#include <QBuffer>
#include <QByteArray>

#include "contour/atomicfile.h"
#include "core/fault.h"

namespace rectfit {

void WritePng(const QImage& image, const std::string& fileName) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding into memory fails only when memory does.
  if (!image.save(&buffer, "PNG")) RaiseFault(OutOfMemoryText);
  // The same replacement as a contour save: through links, keeping the old file on failure.
  WriteFileAtomically(fileName, std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace rectfit
