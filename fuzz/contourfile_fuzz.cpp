// Feeds arbitrary bytes to the contour file reader and checks what it must always hold: the
// reading ends with a contour or one of the system's errors, within the capacity; it does not
// depend on how the bytes arrive in chunks; the contour lies on the axes inside its extremes;
// and the contour, saved in the file layout, reads back to the same points within the rounding.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "contour/contourformat.h"
#include "core/contourpoints.h"
#include "core/fault.h"

namespace rectfit {
namespace {

/// The bytes in chunks of at most `chunk` bytes, to cross every chunk boundary of the reader.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::size_t Read(std::span<char> buffer) override {
    const std::size_t count = std::min({chunk_, buffer.size(), bytes_.size()});
    std::memcpy(buffer.data(), bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "contourfile_fuzz: %s\n", what);
  std::abort();
}

/// Reads `source` into `state`; the error's text, or "" when the reading succeeded.
std::string Outcome(LoadedContour& state, ByteSource& source) {
  int counter = 0;
  try {
    ReadContour(state, source, counter);
  } catch (const Fault& fault) {
    return fault.what();
  }
  Require(state.PointCount >= 0 && state.PointCount <= MaxPoints, "point count out of range");
  return "";
}

bool SameBits(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

void RequireSameContour(const LoadedContour& a, const LoadedContour& b, const char* what) {
  Require(a.PointCount == b.PointCount, what);
  for (int i = 1; i <= a.PointCount; ++i)
    Require(SameBits(a.PointX[i], b.PointX[i]) && SameBits(a.PointY[i], b.PointY[i]), what);
  Require(SameBits(a.DataXMin, b.DataXMin) && SameBits(a.DataXMax, b.DataXMax) &&
              SameBits(a.DataYMin, b.DataYMin) && SameBits(a.DataYMax, b.DataYMax),
          what);
}

/// Every point inside the extremes, none below 0, the rectangle equal to the extremes.
void RequireOnTheAxes(const LoadedContour& s) {
  Require(s.BoxXMin == s.DataXMin && s.BoxXMax == s.DataXMax && s.BoxYMin == s.DataYMin &&
              s.BoxYMax == s.DataYMax,
          "rectangle differs from the extremes");
  if (s.PointCount == 0) {
    Require(s.DataXMin == 1e20 && s.DataXMax == -1e20, "seeds not kept for an empty contour");
    return;
  }
  Require(s.DataXMin >= 0 && s.DataYMin >= 0, "a minimum below 0 after the shift");
  for (int i = 1; i <= s.PointCount; ++i) {
    Require(s.PointX[i] >= s.DataXMin && s.PointX[i] <= s.DataXMax, "x outside its extremes");
    Require(s.PointY[i] >= s.DataYMin && s.PointY[i] <= s.DataYMax, "y outside its extremes");
  }
}

/// Four decimals lose at most half a unit of the fourth; the reading back rounds once more.
bool WithinRounding(double original, double readBack) {
  return std::fabs(readBack - original) <= 0.00005 + 4e-16 * std::fabs(original);
}

void RequireReadsBack(const LoadedContour& s, LoadedContour& back) {
  const std::string text = ContourText(s);
  MemorySource source(text);
  Require(Outcome(back, source).empty(), "a saved contour does not read back");
  Require(back.PointCount == s.PointCount, "a saved contour reads back to another count");
  for (int i = 1; i <= s.PointCount; ++i)
    Require(
        WithinRounding(s.PointX[i], back.PointX[i]) && WithinRounding(s.PointY[i], back.PointY[i]),
        "a saved point reads back beyond the rounding");
}

}  // namespace
}  // namespace rectfit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rectfit;
  static const auto whole = std::make_unique<LoadedContour>();
  static const auto chunked = std::make_unique<LoadedContour>();
  static const auto back = std::make_unique<LoadedContour>();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  MemorySource wholeSource(bytes);
  const std::string outcome = Outcome(*whole, wholeSource);
  ChunkedSource chunkedSource(bytes, 1 + size % 7);
  Require(Outcome(*chunked, chunkedSource) == outcome, "the outcome depends on the chunks");
  if (!outcome.empty()) {
    Require(outcome == InvalidNumericInputText || outcome == OverflowText ||
                outcome == TooManyPointsText,
            "an error that is not the system's");
    Require(whole->PointCount == 0 || outcome == OverflowText, "a failed read kept its points");
    return 0;
  }
  RequireSameContour(*whole, *chunked, "the contour depends on the chunks");
  RequireOnTheAxes(*whole);
  RequireReadsBack(*whole, *back);
  return 0;
}
