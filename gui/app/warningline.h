#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "checks/runwarnings.h"

namespace rectfit {

/// Each warning as one sentence in the window's language (Russian, or English through the
/// translation), its figures written with the locale's separator.
QStringList WarningTexts(const std::vector<RunWarning>& warnings, const QLocale& locale);

/// An offer of the line: a flat button in the link colour that shows the focus frame when the
/// keyboard reaches it, and that Return and Enter press as Space does.
class OfferButton : public QPushButton {
 public:
  explicit OfferButton(QWidget* parent) : QPushButton(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

/// The line in the results panel that says when the figures mislead and offers the sound answer:
/// the warnings' sentences (elided, the whole text in the tooltip), "the best rectangle" and, for
/// a contour off the axes, "run from the axes". Hidden while the run gave no warning.
/// "The best rectangle" is offered only when there is one.
class WarningLine : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(WarningLine)

 public:
  /// The line at `top` across `width` of `parent`, hidden.
  WarningLine(QWidget* parent, int top, int width);

  /// Shows `warnings` (hides the line when there are none and the runs are not from the axes),
  /// with "the best rectangle" when `bestExists`, else a sentence that there is none.
  void Show(const std::vector<RunWarning>& warnings, const QLocale& locale, bool bestExists);
  /// Shows "run from the axes" checked while the runs are from the axes, so that it stays
  /// offered to be undone the same way.
  void ShowFromAxes(bool fromAxes);
  /// Puts the line's offers after `before` in the window's tab order (hidden, Tab passes them).
  void FollowInTabOrder(QWidget* before);
  /// The sentences shown, one a line; empty while hidden.
  QString Text() const { return texts_.join('\n'); }

  /// Called by "the best rectangle" and by "run from the axes".
  std::function<void()> OnBestRectangle;
  std::function<void()> OnRunFromAxes;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();

  QLabel text_;
  OfferButton best_;
  OfferButton axes_;
  QStringList texts_;
  bool offAxes_ = false;
  bool bestExists_ = true;
};

}  // namespace rectfit
