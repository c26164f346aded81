#pragma once

#include <QCoreApplication>

#include "calculate/state.h"
#include "core/dialogs.h"
#include "core/forminputs.h"
#include "drawingwindow/drawingwindow.h"
#include "graph/drawgraph.h"

namespace rectfit {

/// The graph window ("Form3"): on every showing it replays the approximation from the main
/// window's inputs and plots both errors over the moves, on a bitmap as large as the window's
/// view at the showing; closing keeps the last graph.
class TForm3 : public DrawingWindow {
  Q_DECLARE_TR_FUNCTIONS(TForm3)

 public:
  TForm3(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent = nullptr);

  /// The window's own plot buffer and copies.
  const GraphState& Graph() const { return graph_; }

  /// Saves the graph drawn afresh at the design's size, whatever the window's size: the same
  /// file as rectfit-cli's --graph (Ctrl+Shift+S and the image's context menu).
  void SaveDesignSize();

 protected:
  DrawingWork Draw() override;

 private:
  /// The drawing on a bitmap of `size`, starting from the plot buffer as it is now.
  DrawingWork DrawAt(QSize size);
  void OfferDesignSize();

  GraphState graph_;
};

}  // namespace rectfit
