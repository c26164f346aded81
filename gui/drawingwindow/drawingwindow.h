#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "calculate/state.h"
#include "core/dialogs.h"
#include "core/forminputs.h"
#include "draw/surface.h"
#include "ui/background.h"

namespace rectfit {

/// A modal window that draws on every showing: Image1 shows the bitmap inside Panel1, BitBtn1
/// closes the window, Ctrl+C copies the bitmap and Ctrl+S saves it as PNG (both also in the
/// image's context menu). A window smaller than its bitmap scrolls it. The picture and the graph
/// windows are made of it; each says what it draws and where its controls stand.
class DrawingWindow : public QDialog {
 public:
  /// The activation: the whole drawing, its errors shown in the error box; the bitmap is shown
  /// as far as it was drawn either way. Runs once per showing by itself; callable directly as
  /// well.
  void FormActivate();

  /// The bitmap that Image1 shows.
  const DrawingSurface& Bitmap() const { return bitmap_; }

  /// The scroll area that shows Image1 inside Panel1's bevel.
  const QScrollArea& View() const { return view_; }

 protected:
  /// A window with a white bitmap of `bitmapSize` and a Close button labelled `closeText`, placed
  /// at `closeGeometry` as far as the window's view leaves room for it.
  DrawingWindow(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent,
                const QString& closeText, QSize bitmapSize, QRect closeGeometry);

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
  void resizeEvent(QResizeEvent* event) override;
  /// Panel1 fills the client area and the view Panel1's inside; Close stays within what the
  /// view shows.
  void LayOutView();
  /// Enter and Return on the focused Close press it, as Space does.
  bool eventFilter(QObject* watched, QEvent* event) override;
  /// Puts the bitmap into Image1, which takes the bitmap's size.
  void ShowBitmap();
  /// The largest part of the bitmap that the view shows without scroll bars.
  QSize ViewSize() const { return view_.maximumViewportSize(); }
  /// Draws more over the bitmap shown, off the GUI thread on copies of the state and the bitmap,
  /// then shows it; an error shows in the error box and leaves the bitmap as it was, Cancel too.
  void DrawOver(const std::function<void(const State&, DrawingSurface&)>& draw);
  /// A drawing of `work` on a fresh bitmap of `size`, off the GUI thread on copies of the state
  /// and the inputs, leaving the window as it is; nothing after an error (shown in the error
  /// box) or a Cancel.
  std::optional<DrawingSurface> DrawAside(const DrawingWork& work, QSize size);
  /// What a drawing's Cancel leaves: the window closes, so nothing half drawn stays to be saved.
  void DrawingCancelled() { close(); }

  State& state_;
  const FormInputs& form_;
  Dialogs& dialogs_;
  // Children of the window, declared parents first so that they are destroyed children first.
  QFrame panel1_;
  QScrollArea view_;
  QLabel image1_;
  QPushButton bitBtn1_;
  DrawingSurface bitmap_;

 private:
  void PlaceClose();

  QRect closeGeometry_;
  bool activationPending_ = false;
  // Last, so that work still going on ends before anything it was started from goes.
  BackgroundWork background_{*this, dialogs_};
};

}  // namespace rectfit
