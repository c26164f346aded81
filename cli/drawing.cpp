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

DrawingPart& OpenDrawingPart() {
  const std::string path = DrawingPartPath().lexically_normal().string();
  // Bound lazily, as the program's own libraries are: binding the whole of Qt's Gui and Widgets
  // at once would cost the drawing runs more than they draw. Never closed: Qt is not made to be
  // unloaded.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) RaiseFault(std::string(NotLoadedText) + dlerror());
  void* entry = dlsym(handle, DrawingPartEntryName);
  if (entry == nullptr) RaiseFault(std::string(NotLoadedText) + dlerror());
  return *reinterpret_cast<DrawingPartEntry>(entry)();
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
