/*
 * Takes a drawing out of its window, to the clipboard or to a PNG file: OfferImage wires two
 * actions, and each trigger fetches the bitmap at that moment and hands it to CopyImage or
 * SaveImage.
 */
#include "drawingwindow/imageexport.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <exception>
#include <utility>

#include "core/savename.h"
#include "draw/pngfile.h"
#include "drawingwindow/filemessage.h"
#include "io/atomicfile.h"
#include "ui/windowerrors.h"

namespace rectfit {

std::string PictureSaveName(std::string_view chosen) {
  return WithSuffix(chosen, ".png");
}

void SaveImage(const QImage& image, Dialogs& dialogs) {
  // Outside the try so that the handler can name the file; still empty if the error comes before a
  // name is chosen.
  std::string name;
  try {
    // The same bytes and the same replacement as rectfit-cli's --picture and --graph.
    const auto chosen = ChooseSaveName(
        dialogs, [&dialogs] { return dialogs.SaveImageFile(); }, PictureSaveName);
    if (chosen) {
      name = *chosen;
      // The PNG is encoded in full before the write starts, so an encoding error leaves an
      // existing file untouched.
      WriteFileAtomically(name, PngBytes(image));
    }
  } catch (const std::exception& error) {
    ReportFileError(dialogs, error, name);
  }
}

void CopyImage(const QImage& image) {
  QGuiApplication::clipboard()->setImage(image);
}

void OfferImage(QWidget& window, QWidget& image, std::function<QImage()> bitmap, Dialogs& dialogs) {
  // The window owns the actions; the image shows them as its context menu.
  QAction* copy = window.addAction(QCoreApplication::translate("OfferImage", "Копировать"),
                                   QKeySequence(QKeySequence::Copy));
  QAction* save = window.addAction(QCoreApplication::translate("OfferImage", "Сохранить…"),
                                   QKeySequence(QKeySequence::Save));
  for (QAction* action : {copy, save}) {
    action->setShortcutContext(Qt::WindowShortcut);
    image.addAction(action);
  }
  image.setContextMenuPolicy(Qt::ActionsContextMenu);
  QObject::connect(copy, &QAction::triggered, &window, [bitmap] { CopyImage(bitmap()); });
  // `dialogs` is held by reference and must outlive the window, whose destruction ends the
  // connection.
  QObject::connect(save, &QAction::triggered, &window,
                   [bitmap, &dialogs] { SaveImage(bitmap(), dialogs); });
}

}  // namespace rectfit
