#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "core/dialogs.h"
#include "core/forminputs.h"
#include "core/state.h"
#include "draw/surface.h"

namespace rectfit {

/// The picture window ("Image"): on every showing it asks whether to draw the moves, replays
/// the approximation from the main window's inputs and shows the drawing; closing blanks it.
class TForm2 : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(TForm2)

 public:
  TForm2(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent = nullptr);

  /// The activation: the whole drawing, its errors shown in the error box. Runs once per
  /// showing by itself; callable directly as well.
  void FormActivate();
  /// Replaces the picture by a blank white bitmap of the image's size.
  void FormClose();

  /// The bitmap that Image1 shows.
  const DrawingSurface& Bitmap() const { return bitmap_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  /// Every way of closing (the button, the close box, Escape) ends here.
  void done(int result) override;

 private:
  void FollowSize();
  void ShowBitmap();

  State& state_;
  const FormInputs& form_;
  Dialogs& dialogs_;
  // Children of the window, declared parents first so that they are destroyed children first.
  QFrame panel1_;
  QLabel image1_;
  QPushButton bitBtn1_;
  DrawingSurface bitmap_;
  bool activationPending_ = false;
};

}  // namespace rectfit
