#pragma once

#include <QCoreApplication>

#include "app/mainwindow.h"
#include "calculate/state.h"
#include "core/dialogs.h"
#include "draw/surface.h"
#include "draw/viewport.h"
#include "drawingwindow/drawingwindow.h"
#include "report/latticestudy.h"

namespace rectfit {

/// The best rectangle of the lattice of `run`'s step on `shape`, drawn in green over the picture
/// that `run`'s last activation drew, as rectfit-cli's --picture --optimum draws it: the picture
/// window's DrawBest.
void DrawBestRectangle(const State& run, const StudiedShape& shape, const Viewport& view,
                       DrawingSurface& bitmap);

/// The frontier plot's window ("Граница ошибок"): on every showing it searches the lattice of
/// the main window's last Calculate for the least exact type I error at each type II bound from
/// 0.01 to 0.50 and plots it beside the greedy run's records, as rectfit-cli's --frontier-plot.
class FrontierWindow : public DrawingWindow {
  Q_DECLARE_TR_FUNCTIONS(FrontierWindow)

 public:
  FrontierWindow(State& state, const TForm1& form1, Dialogs& dialogs, QWidget* parent = nullptr);

 protected:
  DrawingWork Draw() override;

 private:
  const TForm1& form1_;
};

}  // namespace rectfit
