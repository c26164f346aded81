#include <QApplication>
#include <memory>

#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "core/state.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("rectfit");

  auto state = std::make_unique<rectfit::State>();
  rectfit::QtDialogs dialogs;

  // Created in this order: the main window first, then the picture and the graph windows.
  rectfit::TForm1 form1(*state, dialogs);
  rectfit::TForm2 form2(*state, form1, dialogs);
  rectfit::TForm3 form3(*state, form1, dialogs);
  form1.ShowPicture = [&form2] { form2.exec(); };
  form1.ShowGraph = [&form3] { form3.exec(); };

  form1.show();
  return application.exec();
}
