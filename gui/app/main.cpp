#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/bestwindow.h"
#include "app/frontierwindow.h"
#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "calculate/state.h"
#include "core/standardstreams.h"
#include "core/version.h"
#include "graph/graphwindow.h"
#include "picture/picturewindow.h"
#include "ui/translations.h"

namespace {

/// The desktop entry's id, by which docks match the windows to their launcher.
constexpr const char* DesktopEntryId = "org.rectfit.rectfit";

constexpr const char* UsageText =
    "usage: rectfit [FILE]\n"
    "       rectfit --help | --version\n"
    "\n"
    "Approximates a closed contour by an axis-parallel rectangle, in a window.\n"
    "FILE: start in file mode with FILE chosen, as if confirmed in the Open dialog;\n"
    "      it is read when Calculate, Draw or Graph asks for it.\n"
    "Without a display, use rectfit-cli.\n";

/// Whether the program was asked only for `option`. Answered before any window or display is
/// needed, so that it works on a machine without one.
bool AskedOnlyFor(int argc, char** argv, const char* option) {
  return argc == 2 && std::strcmp(argv[1], option) == 0;
}

constexpr const char* NoDisplayText =
    "rectfit: there is no display to open a window on; rectfit-cli runs without one.\n";

/// What Qt says while it opens the display, held back until it is known whether it could: when
/// it cannot, its fatal message ends the program with a sentence of ours and exit code 1 rather
/// than with an abort and advice to reinstall.
class DisplayOpening {
 public:
  DisplayOpening() : previous_(qInstallMessageHandler(&DisplayOpening::Hold)) {}
  DisplayOpening(const DisplayOpening&) = delete;
  DisplayOpening& operator=(const DisplayOpening&) = delete;
  /// The display is open: Qt's messages go on as before, the held ones first.
  ~DisplayOpening() {
    qInstallMessageHandler(previous_);
    for (const auto& [type, text] : Held())
      std::fputs((text + '\n').c_str(), stderr);
    Held().clear();
  }

 private:
  static std::vector<std::pair<QtMsgType, std::string>>& Held() {
    static std::vector<std::pair<QtMsgType, std::string>> held;
    return held;
  }
  static void Hold(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
      std::fputs(NoDisplayText, stderr);
      std::_Exit(1);
    }
    Held().emplace_back(type, text.toStdString());
  }

  QtMessageHandler previous_;
};

/// The icon at each size it was drawn for, so that no size is scaled from another.
QIcon ProgramIcon() {
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(DesktopEntryId));
  if (!icon.isNull()) return icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/org.rectfit.rectfit-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard descriptor would be taken by the first file the program opens.
  if (!rectfit::OpenClosedStandardStreams()) return 1;
  if (AskedOnlyFor(argc, argv, "--version")) {
    std::printf("%.*s\n", static_cast<int>(rectfit::VersionText.size()),
                rectfit::VersionText.data());
    return 0;
  }
  if (AskedOnlyFor(argc, argv, "--help") || AskedOnlyFor(argc, argv, "-h")) {
    std::fputs(UsageText, stdout);
    return 0;
  }
  std::optional<DisplayOpening> opening(std::in_place);
  QApplication application(argc, argv);
  opening.reset();
  QApplication::setApplicationName("rectfit");
  // The settings (the Open dialog's recent files) go to the user's rectfit/rectfit.conf.
  QApplication::setOrganizationName("rectfit");
  QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryId));
  QApplication::setWindowIcon(ProgramIcon());
  // What is left once Qt has taken its own options: at most the contour file.
  const QStringList arguments = QApplication::arguments().mid(1);
  if (arguments.size() > 1 || (arguments.size() == 1 && arguments[0].startsWith('-'))) {
    std::fputs(UsageText, stderr);
    return 2;
  }
  const rectfit::Translations translations(QLocale::system());

  auto state = std::make_unique<rectfit::State>();
  // Each window's boxes belong to that window.
  rectfit::QtDialogs dialogs1;
  rectfit::QtDialogs dialogs2;
  rectfit::QtDialogs dialogs3;
  rectfit::QtDialogs dialogs4;
  rectfit::QtDialogs dialogs5;

  // Created in this order: the main window first, then the picture and the graph windows.
  rectfit::TForm1 form1(*state, dialogs1);
  rectfit::TForm2 form2(*state, form1, dialogs2);
  rectfit::TForm3 form3(*state, form1, dialogs3);
  rectfit::FrontierWindow frontier(*state, form1, dialogs4);
  dialogs1.SetWindow(&form1);
  dialogs2.SetWindow(&form2);
  dialogs3.SetWindow(&form3);
  dialogs4.SetWindow(&frontier);
  form1.ShowPicture = [&form2] { form2.exec(); };
  form1.ShowGraph = [&form3] { form3.exec(); };
  rectfit::BestRectangleWindow best(*state, form1, dialogs5);
  dialogs5.SetWindow(&best);
  form1.ShowBest = [&best](const rectfit::State&, bool) { best.exec(); };
  form1.ShowFrontier = [&frontier] { frontier.exec(); };
  form2.DrawBest = [&form1](const rectfit::State& run, const rectfit::Viewport& view,
                            rectfit::DrawingSurface& bitmap) {
    rectfit::DrawBestRectangle(run, rectfit::StudiedShapeOf(run, form1.Details()), view, bitmap);
  };
  if (arguments.size() == 1) form1.StartWithFile(arguments[0].toStdString());

  form1.show();
  return QApplication::exec();
}
