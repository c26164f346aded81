#pragma once

#include <QImage>
#include <string>

namespace rectfit {

/// The image encoded as PNG.
std::string PngBytes(const QImage& image);

}  // namespace rectfit
