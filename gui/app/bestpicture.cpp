#include "app/bestpicture.h"

#include <memory>
#include <optional>

#include "app/cancellablesearch.h"
#include "draw/surface.h"
#include "picture/drawpicture.h"
#include "picture/turnedpicture.h"
#include "report/latticestudy.h"

namespace rectfit {

namespace {

/// The dialogs of a picture that asks nothing: No to the moves, the rest as the window's.
class NoQuestionDialogs : public Dialogs {
 public:
  explicit NoQuestionDialogs(Dialogs& shown) : shown_(shown) {}
  std::optional<std::string> OpenFile() override { return shown_.OpenFile(); }
  std::optional<std::string> SaveFile() override { return shown_.SaveFile(); }
  bool AskYesNo(const std::string&) override { return false; }
  void Message(const std::string& text) override { shown_.Message(text); }
  void Error(const std::string& text) override { shown_.Error(text); }

 private:
  Dialogs& shown_;
};

}  // namespace

QImage BestRectanglePicture(const State& run, const StudiedShape& shape, bool shiftToAxes,
                            const FormInputs& form, Dialogs& dialogs) {
  DrawingSurface surface(PictureSize, PictureSize);
  DrawBestPicture(run, shape, shiftToAxes, form, dialogs, surface);
  return surface.Image();
}

std::optional<LatticeRectangle> DrawBestPicture(const State& run, const StudiedShape& shape,
                                                bool shiftToAxes, const FormInputs& form,
                                                Dialogs& dialogs, DrawingSurface& surface) {
  const LatticeStudy study(run, run, shape, run.Step, {}, CancellableSearch());
  // The replay works on a copy, so the window's state stays as the run left it.
  auto picture = std::make_unique<State>(run);
  NoQuestionDialogs quiet(dialogs);
  if (form.RunAngle() != 0) {
    // A turned frame's picture is in the input's coordinates, the best rectangle turned with the
    // greedy's, as rectfit-cli --picture --optimum --angle draws it.
    std::optional<Box> best;
    if (study.Best()) best = study.Best()->Rectangle;
    DrawTurnedRun(*picture, form, quiet, surface, best);
    return study.Best();
  }
  Viewport view;
  DrawPicture(*picture, view, form, quiet, surface, shiftToAxes);
  // The replay works in the run's frame, so the rectangle is drawn as found.
  if (study.Best()) DrawBox(view, surface, clGreen, study.Best()->Rectangle);
  return study.Best();
}

}  // namespace rectfit
