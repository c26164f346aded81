#pragma once

#include <QCoreApplication>

#include "core/dialogs.h"
#include "core/forminputs.h"
#include "core/state.h"
#include "drawingwindow/drawingwindow.h"
#include "graph/drawgraph.h"

namespace rectfit {

/// The graph window ("Form3"): on every showing it replays the approximation from the main
/// window's inputs and plots both errors over the moves. Its image follows the window's size;
/// closing keeps the last graph.
class TForm3 : public DrawingWindow {
  Q_DECLARE_TR_FUNCTIONS(TForm3)

 public:
  TForm3(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent = nullptr);

  /// The window's own plot buffer and copies.
  const GraphState& Graph() const { return graph_; }

 protected:
  DrawingWork Draw() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FollowSize();

  GraphState graph_;
};

}  // namespace rectfit
