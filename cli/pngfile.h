#pragma once

#include <QImage>
#include <string>

namespace rectfit {

/// Writes the image as PNG, replacing `fileName` only once the new file is complete. Raises the
/// system's file messages: "Invalid filename", "File access denied", "Too many open files",
/// "I/O error %d".
void WritePng(const QImage& image, const std::string& fileName);

}  // namespace rectfit
