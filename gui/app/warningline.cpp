#include "app/warningline.h"
#include "ui/qtlocale.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <string>

#include "calculate/fieldconversion.h"
#include "core/realformat.h"

namespace rectfit {

namespace {

constexpr int LineHeight = 22;
constexpr int Margin = 8;
constexpr int Gap = 4;
// Warnings stand out from the grey results in the dark red of a classic desktop's alerts.
const QColor WarningColor(0x80, 0x00, 0x00);
const QKeySequence BestRectangleKey(Qt::ALT | Qt::Key_B);
const QKeySequence RunFromAxesKey(Qt::ALT | Qt::Key_R);

/// The sentence of a warning in the window's language, "%1" … standing for its figures and the
/// last number for EstimateTolerance where the sentence names it.
QString Template(const RunWarning& warning) {
  const bool type1 = warning.Of == Estimate::Type1;
  switch (warning.Kind) {
    case WarningKind::ThresholdNotMet:
      return WarningLine::tr("Точная ошибка 2-го рода итогового прямоугольника %1 выше порога %2.");
    case WarningKind::EstimateDiffers:
      return type1 ? WarningLine::tr(
                         "Оценка ошибки 1-го рода %1 отличается от точной %2 больше "
                         "чем на %3.")
                   : WarningLine::tr(
                         "Оценка ошибки 2-го рода %1 отличается от точной %2 больше "
                         "чем на %3.");
    case WarningKind::EstimateOutOfRange:
      return type1 ? WarningLine::tr("Оценка ошибки 1-го рода %1 лежит вне [0; 1].")
                   : WarningLine::tr("Оценка ошибки 2-го рода %1 лежит вне [0; 1].");
    case WarningKind::Collapsed:
      return WarningLine::tr("Счёт закончился прямоугольником без площади: ширина %1, высота %2.");
    case WarningKind::AwayFromAxes:
      return WarningLine::tr(
          "Контур лежит вдали от осей (наименьший x %1, наименьший y %2), и "
          "результаты зависят от его положения.");
    case WarningKind::NotClosed:
      return WarningLine::tr(
          "Последняя точка (%1; %2) не совпадает с первой (%3; %4): оценки "
          "не учитывают замыкающий отрезок.");
    case WarningKind::PartOfShape:
      return WarningLine::tr(
          "Счёт взял только внешнее кольцо части %1 фигуры (частей: %2, колец: %3); точные "
          "ошибки — всей фигуры.");
    case WarningKind::GeographicCrs:
      return WarningLine::tr(
          "Координаты — градусы долготы и широты, и площади в квадратных градусах; сначала "
          "переведите слой в равновеликую проекцию.");
    case WarningKind::NotSimple:
      break;
  }
  return WarningLine::tr(
      "Контур пересекает сам себя или не ограничивает площади: точных ошибок "
      "и лучшего прямоугольника нет.");
}

}  // namespace

QStringList WarningTexts(const std::vector<RunWarning>& warnings, const QLocale& locale) {
  const std::string separator = DecimalSeparator(NumberLocaleOf(locale));
  QStringList texts;
  for (const RunWarning& warning : warnings) {
    QString text = Template(warning);
    for (std::size_t i = 0; i < warning.Figures.size(); ++i)
      text = text.arg(QString::fromStdString(warning.FigureText(i, separator)));
    if (warning.Kind == WarningKind::EstimateDiffers)
      text = text.arg(QString::fromStdString(FormatGeneral(EstimateTolerance, separator)));
    texts.push_back(text);
  }
  return texts;
}

void OfferButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  // A flat button draws no focus frame of its own in most styles.
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  if (!hasFocus() || !(frame.state & QStyle::State_KeyboardFocusChange)) return;
  QStylePainter painter(this);
  frame.rect = rect().adjusted(1, 1, -1, -1);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

void OfferButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void WarningLine::FollowInTabOrder(QWidget* before) {
  QWidget::setTabOrder(before, &best_);
  QWidget::setTabOrder(&best_, &axes_);
}

WarningLine::WarningLine(QWidget* parent, int top, int width)
    : QWidget(parent), text_(this), best_(this), axes_(this) {
  setObjectName("WarningLine");
  setGeometry(Margin, top, width - 2 * Margin, LineHeight);
  text_.setObjectName("WarningText");
  QPalette palette = text_.palette();
  palette.setColor(QPalette::WindowText, WarningColor);
  text_.setPalette(palette);
  best_.setObjectName("BestRectangleButton");
  best_.setText(tr("лучший прямоугольник"));
  axes_.setObjectName("RunFromAxesButton");
  axes_.setText(tr("счёт от осей"));
  // Latin keys, as Alt+X of Exit, so that they work whatever the keyboard's layout.
  best_.setShortcut(BestRectangleKey);
  axes_.setShortcut(RunFromAxesKey);
  // Checked while the runs are from the axes; the window sets it, a click only asks.
  axes_.setCheckable(true);
  for (QPushButton* button : {&best_, &axes_}) {
    // Flat and in the link colour: offers within the line rather than buttons of the form.
    button->setFlat(true);
    QPalette offer = button->palette();
    offer.setColor(QPalette::ButtonText, offer.color(QPalette::Link));
    button->setPalette(offer);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(button->shortcut().toString(QKeySequence::NativeText));
  }
  connect(&best_, &QPushButton::clicked, this, [this] {
    if (OnBestRectangle) OnBestRectangle();
  });
  connect(&axes_, &QPushButton::clicked, this, [this] {
    axes_.setChecked(!axes_.isChecked());
    if (OnRunFromAxes) OnRunFromAxes();
  });
  hide();
}

void WarningLine::Show(const std::vector<RunWarning>& warnings, const QLocale& locale,
                       bool bestExists) {
  texts_ = WarningTexts(warnings, locale);
  offAxes_ = false;
  bool notSimple = false;
  for (const RunWarning& warning : warnings) {
    offAxes_ = offAxes_ || warning.Kind == WarningKind::AwayFromAxes;
    notSimple = notSimple || warning.Kind == WarningKind::NotSimple;
  }
  bestExists_ = bestExists;
  // The sentence of a contour that is no simple polygon says already that there is none.
  if (!bestExists && !notSimple && !texts_.isEmpty())
    texts_.push_back(tr("Лучшего прямоугольника нет: ни один не укладывается в порог."));
  setToolTip(texts_.join('\n'));
  ShowFromAxes(axes_.isChecked());
}

void WarningLine::ShowFromAxes(bool fromAxes) {
  axes_.setChecked(fromAxes);
  axes_.setVisible(offAxes_ || fromAxes);
  best_.setVisible(!texts_.isEmpty() && bestExists_);
  setVisible(!texts_.isEmpty() || fromAxes);
  LayOut();
}

void WarningLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void WarningLine::LayOut() {
  // The offers keep their whole text at the right; the sentences take the rest, elided.
  int right = width();
  for (QPushButton* button : {&axes_, &best_}) {
    if (button->isHidden()) continue;
    const int buttonWidth = button->sizeHint().width();
    right -= buttonWidth;
    button->setGeometry(right, 0, buttonWidth, height());
    right -= Gap;
  }
  const int textWidth = std::max(right, 0);
  text_.setGeometry(0, 0, textWidth, height());
  text_.setText(text_.fontMetrics().elidedText(texts_.join(' '), Qt::ElideRight, textWidth));
}

}  // namespace rectfit
