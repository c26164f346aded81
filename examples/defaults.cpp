// The main window's defaults run through the library: the ellipse of semi-axes 5 and 3 sampled
// with n = 10000, the step 0.25 and the type II error threshold 0.1. Prints the type I and type II
// errors, each as the shortest text that reads back as the same number, and the moves.
#include <array>
#include <charconv>
#include <cstdio>
#include <string>

#include <rectfit/rectfit.h>

namespace {

std::string Shortest(double value) {
  std::array<char, 32> text{};
  auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

}  // namespace

int main() {
  rectfit::RunParams params;
  params.Step = 0.25;
  params.Threshold = 0.1;
  const rectfit::Run run = rectfit::ApproximateEllipse(5, 3, 10000, params);
  std::printf("Type I error: %s\nType II error: %s\nMoves: %d\n", Shortest(run.Type1).c_str(),
              Shortest(run.Type2).c_str(), run.Moves);
}
