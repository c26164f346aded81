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

/// The line in the results panel that says when the figures mislead and offers the sound answer:
/// the warnings' sentences (elided, the whole text in the tooltip), "the best rectangle" and, for
/// a contour off the axes, "run from the axes". Hidden while the run gave no warning.
class WarningLine : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(WarningLine)

 public:
  /// The line at `top` across `width` of `parent`, hidden.
  WarningLine(QWidget* parent, int top, int width);

  /// Shows `warnings` (hides the line when there are none).
  void Show(const std::vector<RunWarning>& warnings, const QLocale& locale);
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
  QPushButton best_;
  QPushButton axes_;
  QStringList texts_;
};

}  // namespace rectfit
