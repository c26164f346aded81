#pragma once

#include <QImage>
#include <string>

namespace rectfit {

/// Writes the image as PNG. The file is written under a temporary name beside the target, forced
/// to disk and then renamed over `fileName`, so the target is either the old file or the whole
/// new one. Raises the system's file messages: "Invalid filename", "File access denied", "Too
/// many open files", "I/O error %d".
void WritePng(const QImage& image, const std::string& fileName);

}  // namespace rectfit
