#include "cli/pngfile.h"

#include <QBuffer>
#include <QByteArray>
#include <string_view>

#include "app/state/fault.h"
#include "contour/atomicfile.h"

namespace rectfit {

void WritePng(const QImage& image, const std::string& fileName) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding into memory fails only when memory does.
  if (!image.save(&buffer, "PNG")) RaiseFault("Out of memory");
  WriteFileAtomically(fileName,
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace rectfit
