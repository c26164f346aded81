// The main window's defaults run through the library: the ellipse of semi-axes 5 and 3 sampled
// with n = 10000, the step 0.25 and the type II error threshold 0.1. Prints the type I and type II
// errors, each as the shortest text that reads back as the same number, and the moves.
#include <array>
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>

#include <rectfit/rectfit.h>

namespace {

std::string Shortest(double value) {
  std::array<char, 32> text{};
  auto* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

}  // namespace

int main() {
  try {
    const rectfit::Contour ellipse = rectfit::Contour::Ellipse(5, 3, 10000);
    rectfit::RunParams params;
    params.Step = 0.25;
    params.Threshold = 0.1;
    const rectfit::Run run = rectfit::Approximate(ellipse, params);
    std::printf("Type I error: %s\nType II error: %s\nMoves: %d\n",
                Shortest(run.Shown.Type1).c_str(), Shortest(run.Shown.Type2).c_str(),
                run.Shown.Moves);
  } catch (const std::exception& fault) {
    // The library's faults carry the system's messages.
    std::fprintf(stderr, "%s\n", fault.what());
    return 1;
  }
}
