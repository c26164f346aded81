#include <QApplication>
#include <QDialog>
#include <memory>

#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "app/state/state.h"

namespace {

// Stands in for a result window until it has its own class: hidden until shown modally.
std::unique_ptr<QDialog> ResultWindow(const char* caption, int left, int top) {
  auto window = std::make_unique<QDialog>();
  window->setWindowTitle(caption);
  window->move(left, top);
  window->resize(853, 859);  // the client area of an 861 x 891 window
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("rectfit");

  auto state = std::make_unique<rectfit::State>();
  rectfit::QtDialogs dialogs;

  // Created in this order: the main window first, then the picture and the graph windows.
  rectfit::TForm1 form1(*state, dialogs);
  const auto form2 = ResultWindow("Image", 137, 64);
  const auto form3 = ResultWindow("Form3", 138, 59);
  form1.ShowPicture = [&form2] { form2->exec(); };
  form1.ShowGraph = [&form3] { form3->exec(); };

  form1.show();
  return application.exec();
}
