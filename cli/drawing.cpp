#include "cli/drawing.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "core/fault.h"

#ifndef RECTFIT_DRAWING_PART_FROM_PROGRAMS
#define RECTFIT_DRAWING_PART_FROM_PROGRAMS "../lib/x86_64-linux-gnu/rectfit"
#endif

namespace rectfit {

namespace {

constexpr std::string_view NotLoadedText = "The drawing part cannot be loaded: ";

/// The part's path: found from the running program's own file, so that a build tree and an
/// installed tree under any prefix each find their own.
std::filesystem::path DrawingPartPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return program.parent_path() / RECTFIT_DRAWING_PART_FROM_PROGRAMS / DrawingPartFileName;
}

[[noreturn]] void RaiseNotLoaded(const std::string& why) {
  RaiseFault(std::string(NotLoadedText) + why);
}

/// The first figure in which the part's layout differs from this build's, as a sentence's end.
std::string LayoutDifference(const DrawingPartLayout& part) {
  const DrawingPartLayout ours = ThisBuildsLayout();
  for (std::size_t f = 0; f < ours.Figures.size(); ++f) {
    if (part.Figures[f] != ours.Figures[f])
      return std::string(DrawingPartLayoutNames[f]) + " is " + std::to_string(part.Figures[f]) +
             " there, " + std::to_string(ours.Figures[f]) + " here";
  }
  return {};
}

/// The part the entry offers, once its interface and its layout are this build's.
DrawingPart& AcceptedPart(const DrawingPartOffer* offer, const std::string& path) {
  if (offer == nullptr) RaiseNotLoaded(path + " offers nothing from " + DrawingPartEntryName);
  if (offer->Interface != DrawingPartInterface)
    RaiseNotLoaded(path + " is of interface " + std::to_string(offer->Interface) +
                   ", rectfit-cli of " + std::to_string(DrawingPartInterface));
  if (offer->Layout != ThisBuildsLayout())
    RaiseNotLoaded(path + " was built with another layout of what it shares with rectfit-cli: " +
                   LayoutDifference(offer->Layout));
  if (offer->Part == nullptr) RaiseNotLoaded(path + " offers no part");
  return *offer->Part;
}

DrawingPart& OpenDrawingPart() {
  const std::string path = DrawingPartPath().lexically_normal().string();
  // Bound lazily, as the program's own libraries are: binding the whole of Qt's Gui and Widgets
  // at once would cost the drawing runs more than they draw. Never closed: Qt is not made to be
  // unloaded.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) RaiseNotLoaded(dlerror());
  void* entry = dlsym(handle, DrawingPartEntryName);
  if (entry == nullptr) RaiseNotLoaded(dlerror());
  return AcceptedPart(reinterpret_cast<DrawingPartEntry>(entry)(), path);
}

std::atomic<DrawingPart*> opened = nullptr;

}  // namespace

DrawingPart& LoadedDrawingPart() {
  static std::mutex opening;
  const std::lock_guard lock(opening);
  if (opened == nullptr) opened = &OpenDrawingPart();
  return *opened;
}

bool DrawingPartOpened() {
  return opened != nullptr;
}

}  // namespace rectfit
