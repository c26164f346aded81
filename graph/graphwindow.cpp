#include "graph/graphwindow.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>

#include "ui/placement.h"

namespace rectfit {

namespace {

// The outer size 861 × 891 of the design, less the frame.
constexpr int ClientWidth = 853;
constexpr int ClientHeight = 859;
// Image1 fills the panel inside its 1-pixel bevel.
constexpr int Bevel = 1;
const QPoint DesignPosition(138, 59);
// BitBtn1 at the top right; a window narrower than the design takes it along.
const QRect CloseGeometry(768, 8, 75, 25);

}  // namespace

TForm3::TForm3(State& state, const FormInputs& form, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      state_(state),
      form_(form),
      dialogs_(dialogs),
      panel1_(this),
      image1_(&panel1_),
      bitBtn1_(style()->standardIcon(QStyle::SP_DialogCloseButton), tr("&Close"), &panel1_),
      bitmap_(ClientWidth - 2 * Bevel, ClientHeight - 2 * Bevel) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(tr("Form3"));
  setModal(true);
  setSizeGripEnabled(false);

  panel1_.setObjectName(QStringLiteral("Panel1"));
  panel1_.setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1_.setLineWidth(Bevel);

  image1_.setObjectName(QStringLiteral("Image1"));
  image1_.setAlignment(Qt::AlignLeft | Qt::AlignTop);

  bitBtn1_.setObjectName(QStringLiteral("BitBtn1"));
  bitBtn1_.setAutoDefault(false);
  bitBtn1_.raise();
  connect(&bitBtn1_, &QPushButton::clicked, this, [this] { close(); });

  PlaceOnScreen(*this, DesignPosition, QSize(ClientWidth, ClientHeight));
  FollowSize();
}

void TForm3::FormActivate() {
  activationPending_ = false;
  // A fresh white bitmap exactly as large as the image is now.
  bitmap_ = DrawingSurface(image1_.width(), image1_.height());
  try {
    DrawGraph(state_, graph_, form_, dialogs_, bitmap_);
  } catch (const std::exception& error) {
    ShowBitmap();
    ReportError(dialogs_, error);
    return;
  }
  ShowBitmap();
}

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // The activation runs once the window is up, as the platform's activation event does.
  activationPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (activationPending_) FormActivate();
      },
      Qt::QueuedConnection);
}

void TForm3::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FollowSize();
}

void TForm3::FollowSize() {
  // The panel fills the client area and the image the panel; the graph is not redrawn.
  panel1_.setGeometry(rect());
  image1_.setGeometry(panel1_.rect().adjusted(Bevel, Bevel, -Bevel, -Bevel));
  bitBtn1_.setGeometry(KeptInside(CloseGeometry, size()));
}

void TForm3::ShowBitmap() {
  image1_.setPixmap(QPixmap::fromImage(bitmap_.Image()));
}

}  // namespace rectfit
