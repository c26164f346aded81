#pragma once

#include <QImage>
#include <string>

namespace rectfit {

/// Writes the image as PNG, replacing `fileName` as WriteFileAtomically does: the target is
/// either the old file or the whole new one, a symbolic link is kept and the file it points to
/// replaced, and a file that its owner made read-only is refused. Raises the system's file
/// messages: "Invalid filename", "File access denied", "Too many open files", "I/O error %d".
void WritePng(const QImage& image, const std::string& fileName);

}  // namespace rectfit
