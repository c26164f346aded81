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
#include "graph/drawgraph.h"

namespace rectfit {

/// The graph window ("Form3"): on every showing it replays the approximation from the main
/// window's inputs and plots both errors over the moves. Its image follows the window's size;
/// closing keeps the last graph.
class TForm3 : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(TForm3)

 public:
  TForm3(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent = nullptr);

  /// The activation: the whole graph, its errors shown in the error box. Runs once per showing
  /// by itself; callable directly as well.
  void FormActivate();

  /// The bitmap that Image1 shows.
  const DrawingSurface& Bitmap() const { return bitmap_; }
  /// The window's own plot buffer and copies.
  const GraphState& Graph() const { return graph_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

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
  GraphState graph_;
  bool activationPending_ = false;
};

}  // namespace rectfit
