#pragma once

#include <QImage>
#include <string>

namespace rectfit {

/// Writes the image as PNG with the same atomic save as contour files: the target is either the
/// old file or the whole new one. Raises the system's file messages.
void WritePng(const QImage& image, const std::string& fileName);

}  // namespace rectfit
