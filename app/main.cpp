#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "core/state.h"
#include "core/version.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "ui/translations.h"

namespace {

/// Whether the program was asked only for its version. Answered before any window or display is
/// needed, so that it works on a machine without one.
bool AskedForVersion(int argc, char** argv) {
  return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (AskedForVersion(argc, argv)) {
    std::printf("%.*s\n", static_cast<int>(rectfit::VersionText.size()),
                rectfit::VersionText.data());
    return 0;
  }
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
  return QApplication::exec();
}
