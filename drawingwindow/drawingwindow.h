#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <functional>

#include "core/dialogs.h"
#include "core/forminputs.h"
#include "core/state.h"
#include "draw/surface.h"
#include "ui/background.h"

namespace rectfit {

/// A modal window that draws on every showing: Image1 shows the bitmap inside Panel1, BitBtn1
/// closes the window, Ctrl+C copies the bitmap and Ctrl+S saves it as PNG (both also in the
/// image's context menu). The picture and the graph windows are made of it; each says what it draws
/// and where its controls stand.
class DrawingWindow : public QDialog {
 public:
  /// The activation: the whole drawing, its errors shown in the error box; the bitmap is shown
  /// as far as it was drawn either way. Runs once per showing by itself; callable directly as
  /// well.
  void FormActivate();

  /// The bitmap that Image1 shows.
  const DrawingSurface& Bitmap() const { return bitmap_; }

 protected:
  /// A window with a white bitmap of `bitmapSize` and a Close button labelled `closeText`.
  DrawingWindow(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent,
                const QString& closeText, QSize bitmapSize);

  /// One activation's drawing as work off the GUI thread: `Draw` draws with copies of the
  /// state, the inputs and the bitmap that it is given, raising the errors that end it; `Keep`
  /// (if any) takes over on the GUI thread what else it changed, once it has ended.
  struct DrawingWork {
    std::function<void(State&, const FormInputs&, Dialogs&, DrawingSurface&)> Draw;
    std::function<void()> Keep;
  };

  /// The drawing itself.
  virtual DrawingWork Draw() = 0;

  void showEvent(QShowEvent* event) override;
  /// Puts the bitmap into Image1.
  void ShowBitmap();

  State& state_;
  const FormInputs& form_;
  Dialogs& dialogs_;
  // Children of the window, declared parents first so that they are destroyed children first.
  QFrame panel1_;
  QLabel image1_;
  QPushButton bitBtn1_;
  DrawingSurface bitmap_;

 private:
  bool activationPending_ = false;
  // Last, so that work still going on ends before anything it was started from goes.
  BackgroundWork background_{*this, dialogs_};
};

}  // namespace rectfit
