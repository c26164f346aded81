#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "core/dialogs.h"

namespace rectfit {

/// The file that a drawing is saved to for the name chosen in the save dialog: the name with
/// ".png" appended, unless it already ends in ".png" (in any letter case).
std::string PictureSaveName(std::string_view chosen);

/// Save as PNG: the save dialog, then the file written as rectfit-cli's --picture and --graph
/// write it (replaced only once the new one is complete); the error, if any, shown in the error
/// box. A cancel writes nothing.
void SaveImage(const QImage& image, Dialogs& dialogs);

/// Puts the image on the clipboard.
void CopyImage(const QImage& image);

/// Gives a window that shows a drawing Ctrl+C (copy the image) and Ctrl+S (save it as PNG), and
/// a context menu on `image` that offers both. `bitmap` gives the drawing as it is now.
void OfferImage(QWidget& window, QWidget& image, std::function<QImage()> bitmap, Dialogs& dialogs);

}  // namespace rectfit
