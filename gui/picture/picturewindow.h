#pragma once

#include <QCoreApplication>
#include <functional>

#include "calculate/state.h"
#include "core/dialogs.h"
#include "core/forminputs.h"
#include "draw/viewport.h"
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

  /// Draws the best rectangle of the run that the picture shows over it, through the viewport
  /// of the picture's activation, for Ctrl+B and the image's context menu (which do nothing
  /// while it is unset); the program sets it.
  std::function<void(const State&, const Viewport&, DrawingSurface&)> DrawBest;
  /// The best rectangle drawn over the picture, in green, as rectfit-cli's --picture --optimum.
  void ShowBest();

 protected:
  DrawingWork Draw() override;
  /// Every way of closing (the button, the close box, Escape) ends here.
  void done(int result) override;

 private:
  /// Alt+C closes the window, as it closes the graph window.
  void OfferCloseKey();
  void OfferBest();

  Viewport view_;        // as the last activation left it
  bool turned_ = false;  // whether the last activation drew a turned frame
};

}  // namespace rectfit
