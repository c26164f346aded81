#include <QApplication>
#include <QLocale>
#include <memory>

#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "core/state.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("rectfit");
  const rectfit::Translations translations(QLocale::system());

  auto state = std::make_unique<rectfit::State>();
  // Each window's boxes belong to that window.
  rectfit::QtDialogs dialogs1;
  rectfit::QtDialogs dialogs2;
  rectfit::QtDialogs dialogs3;

  // Created in this order: the main window first, then the picture and the graph windows.
  rectfit::TForm1 form1(*state, dialogs1);
  rectfit::TForm2 form2(*state, form1, dialogs2);
  rectfit::TForm3 form3(*state, form1, dialogs3);
  dialogs1.SetWindow(&form1);
  dialogs2.SetWindow(&form2);
  dialogs3.SetWindow(&form3);
  form1.ShowPicture = [&form2] { form2.exec(); };
  form1.ShowGraph = [&form3] { form3.exec(); };

  form1.show();
  return application.exec();
}
