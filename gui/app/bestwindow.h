#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QString>
#include <optional>

#include "app/mainwindow.h"
#include "calculate/state.h"
#include "core/dialogs.h"
#include "drawingwindow/drawingwindow.h"
#include "geometry/optimum.h"

namespace rectfit {

/// The best rectangle's window ("the best rectangle"): on every showing it draws the picture of
/// the main window's last Calculate with the best rectangle that its moves could reach in green,
/// as rectfit-cli's --picture --optimum, and writes its figures under it. Close, Ctrl+C and
/// Ctrl+S as in the picture window; a screen smaller than the picture scrolls it.
class BestRectangleWindow : public DrawingWindow {
  Q_DECLARE_TR_FUNCTIONS(BestRectangleWindow)

 public:
  BestRectangleWindow(State& state, const TForm1& form1, Dialogs& dialogs,
                      QWidget* parent = nullptr);

  /// The figures line as shown.
  QString FiguresText() const { return figures_.text(); }

 protected:
  DrawingWork Draw() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceFigures();

  const TForm1& form1_;
  QLabel figures_;
};

}  // namespace rectfit
