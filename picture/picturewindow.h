#pragma once

#include <QCoreApplication>
#include <QResizeEvent>

#include "core/dialogs.h"
#include "core/forminputs.h"
#include "core/state.h"
#include "drawingwindow/drawingwindow.h"

namespace rectfit {

/// The picture window ("Image"): on every showing it asks whether to draw the moves, replays
/// the approximation from the main window's inputs and shows the drawing; closing blanks it.
class TForm2 : public DrawingWindow {
  Q_DECLARE_TR_FUNCTIONS(TForm2)

 public:
  TForm2(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent = nullptr);

  /// Replaces the picture by a blank white bitmap of the image's size.
  void FormClose();

 protected:
  DrawingWork Draw() override;
  /// Every way of closing (the button, the close box, Escape) ends here.
  void done(int result) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FollowSize();
};

}  // namespace rectfit
