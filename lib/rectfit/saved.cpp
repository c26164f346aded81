/*
 * Turns a finished run into a string of bytes and builds an equal run from such a string. Saved
 * appends the fields through a Saver, and Load takes them off the front through a Loader, so both
 * must name the same fields with the same types in the same order; the bytes carry no field names.
 * A leading tag tells Load which layout follows. Vectors carry their lengths and optional parts a
 * flag. Whatever does not fit ends in one std::invalid_argument, and no partly filled run is
 * returned.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "rectfit/exactcache.h"
#include "rectfit/rectfit.h"

namespace rectfit {

namespace {

/// What the first bytes of a saved run say: what wrote them, and in which layout (3: with the
/// whole shape's chain after the contour; 2, still read: without it).
constexpr std::string_view SavedRunTag = "rectfit.FitRun/3";
constexpr std::string_view ContourOnlyTag = "rectfit.FitRun/2";

/// The last of WarningKind and of Estimate, so that a loaded warning is one the check can give.
constexpr WarningKind LastWarningKind = WarningKind::GeographicCrs;
// An estimate added after Type2 must move this constant, or LoadWarnings refuses the warnings that
// carry it; the factor 2 in its limit on the count would have to grow too.
constexpr Estimate LastEstimate = Estimate::Type2;

/// Appends values as their bytes, vectors after their length.
class Saver {
 public:
  template <typename T>
  Saver& Value(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // The bytes are copied as they lie in memory, so the result depends on the byte order and
    // struct layout of the build that wrote it.
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  template <typename T>
  Saver& Values(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    // A fixed 64-bit count keeps the length field the same size whatever the width of size_t.
    Value(static_cast<std::uint64_t>(values.size()));
    if (!values.empty())
      bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return *this;
  }
  Saver& Flag(bool value) { return Value(static_cast<std::uint8_t>(value ? 1 : 0)); }
  Saver& Optional(const std::optional<double>& value) {
    // An absent number is still written, as 0 after a flag of 0, so an optional takes nine bytes
    // either way.
    return Flag(value.has_value()).Value(value.value_or(0));
  }
  std::string Bytes() && { return std::move(bytes_); }

 private:
  std::string bytes_;
};

/// Reads back what a Saver wrote, in the same order.
class Loader {
 public:
  // Only a view is kept, so the caller's bytes must outlive the Loader.
  explicit Loader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  void Value(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Copied rather than read through a cast pointer, because a value may start at an unaligned
    // place in the bytes.
    std::memcpy(&value, Take(sizeof value), sizeof value);
  }
  template <typename T>
  void Values(std::vector<T>& values) {
    std::uint64_t count = 0;
    Value(count);
    // Checked before the resize, so a false length cannot ask for a huge allocation. Dividing also
    // avoids the overflow that count * sizeof(T) could have: with 20 bytes left, doubles allow 20
    // / 8 = 2, and a count of 3 is refused.
    if (count > bytes_.size() / sizeof(T)) Refuse();
    values.resize(static_cast<std::size_t>(count));
    // An empty vector may have no storage to copy into.
    if (!values.empty())
      std::memcpy(values.data(), Take(values.size() * sizeof(T)), values.size() * sizeof(T));
  }
  bool Flag() {
    std::uint8_t value = 0;
    Value(value);
    if (value > 1) Refuse();
    return value == 1;
  }
  void Optional(std::optional<double>& value) {
    const bool present = Flag();
    double number = 0;
    // Read even when the flag is 0, to step over the placeholder.
    Value(number);
    value = present ? std::optional<double>(number) : std::nullopt;
  }
  bool AtEnd() const { return bytes_.empty(); }
  [[noreturn]] static void Refuse() {
    throw std::invalid_argument("not the bytes of a saved rectfit run");
  }

 private:
  const char* Take(std::size_t count) {
    if (count > bytes_.size()) Refuse();
    const char* start = bytes_.data();
    bytes_.remove_prefix(count);
    return start;
  }
  std::string_view bytes_;
};

/// Reads the warnings that Saved wrote, refusing a kind the check has not got.
void LoadWarnings(Loader& in, std::vector<RunWarning>& warnings) {
  std::uint64_t count = 0;
  in.Value(count);
  // A kind comes at most once for each estimate.
  if (count > 2 * (static_cast<std::uint64_t>(LastWarningKind) + 1)) Loader::Refuse();
  warnings.resize(static_cast<std::size_t>(count));
  for (RunWarning& warning : warnings) {
    in.Value(warning.Kind);
    in.Value(warning.Of);
    in.Values(warning.Figures);
    // The enums were filled from raw bytes and may hold values that name no enumerator; the lower
    // bounds matter where the underlying type is signed.
    if (warning.Kind < WarningKind{} || warning.Kind > LastWarningKind || warning.Of < Estimate{} ||
        warning.Of > LastEstimate)
      Loader::Refuse();
  }
}

/// A figure of the saved series, absent where it was saved as NaN.
std::optional<double> Present(double figure) {
  return std::isnan(figure) ? std::nullopt : std::optional<double>(figure);
}

}  // namespace

std::string Run::Saved(bool withExact) const {
  Saver out;
  // Written as a vector, the tag has its length first: 8 bytes holding 16, then the 16 characters.
  out.Values(std::vector<char>(SavedRunTag.begin(), SavedRunTag.end()));
  out.Value(Points).Value(ContourArea).Value(StartError2);
  out.Value(Shown.Type1).Value(Shown.Type2).Value(Shown.Moves);
  out.Value(Final).Value(Step).Value(Threshold).Value(Start).Value(ShiftX).Value(ShiftY);
  out.Values(Edges).Values(RecordBoxes).Values(RecordInputBoxes).Values(RecordType1);
  out.Values(RecordType2).Values(RecordError2).Values(RecordCutArea).Values(contour_);
  out.Values(shapeChain_);
  // A warning holds a vector and so cannot be copied as plain bytes; its fields go out one by one
  // after the count.
  out.Value(static_cast<std::uint64_t>(Warnings.size()));
  for (const RunWarning& warning : Warnings)
    out.Value(warning.Kind).Value(warning.Of).Values(warning.Figures);
  const ExactCache& cache = *exact_;
  // Exact figures are written only if they are already known; saving never computes them.
  // Otherwise a flag of 0 stands alone.
  const bool finalSaved = withExact && cache.FinalKnown;
  out.Flag(finalSaved);
  if (finalSaved) out.Optional(cache.Final.Type1).Optional(cache.Final.Type2);
  const bool recordsSaved = withExact && cache.RecordsKnown;
  out.Flag(recordsSaved);
  if (recordsSaved) out.Values(cache.Type1).Values(cache.Type2);
  return std::move(out).Bytes();
}

Run Run::Load(std::string_view saved) {
  Loader in(saved);
  std::vector<char> tag;
  in.Values(tag);
  // Views the characters of `tag`, which must stay unchanged until the last comparison with
  // `layout` below.
  const std::string_view layout(tag.data(), tag.size());
  if (layout != SavedRunTag && layout != ContourOnlyTag) Loader::Refuse();
  Run r;
  ExactCache& cache = *r.exact_;
  in.Value(r.Points);
  in.Value(r.ContourArea);
  in.Value(r.StartError2);
  in.Value(r.Shown.Type1);
  in.Value(r.Shown.Type2);
  in.Value(r.Shown.Moves);
  in.Value(r.Final);
  in.Value(r.Step);
  in.Value(r.Threshold);
  in.Value(r.Start);
  in.Value(r.ShiftX);
  in.Value(r.ShiftY);
  in.Values(r.Edges);
  in.Values(r.RecordBoxes);
  in.Values(r.RecordInputBoxes);
  in.Values(r.RecordType1);
  in.Values(r.RecordType2);
  in.Values(r.RecordError2);
  in.Values(r.RecordCutArea);
  in.Values(r.contour_);
  if (layout == SavedRunTag) in.Values(r.shapeChain_);
  // The views over the records take their length from the rectangles.
  const std::size_t count = r.RecordBoxes.size();
  // Edges lie between neighbouring records: 5 records need 4 edges. No records need none, a case
  // apart because count - 1 would wrap round in an unsigned type.
  const bool sameLengths = r.RecordInputBoxes.size() == count && r.RecordType1.size() == count &&
                           r.RecordType2.size() == count && r.RecordError2.size() == count &&
                           r.RecordCutArea.size() == count &&
                           r.Edges.size() == (count > 0 ? count - 1 : 0);
  // A negative Points counts as 0 here, since its cast to size_t would give a huge number.
  if (!sameLengths || r.contour_.size() != static_cast<std::size_t>(std::max(r.Points, 0)))
    Loader::Refuse();
  LoadWarnings(in, r.Warnings);
  if (in.Flag()) {
    ExactErrors exact;
    in.Optional(exact.Type1);
    in.Optional(exact.Type2);
    cache.FinalDone([&cache, &exact] { cache.Final = exact; });
    cache.FinalKnown = true;
  }
  if (in.Flag()) {
    std::vector<double> type1, type2;
    in.Values(type1);
    in.Values(type2);
    if (type1.size() != count || type2.size() != count) Loader::Refuse();
    // Records is built from the two series before they are moved into the cache, as the moves
    // leave them without their figures.
    cache.RecordsDone([&cache, &type1, &type2] {
      for (std::size_t i = 0; i < type1.size(); ++i)
        cache.Records.push_back({Present(type1[i]), Present(type2[i])});
      cache.Type1 = std::move(type1);
      cache.Type2 = std::move(type2);
    });
    cache.RecordsKnown = true;
  }
  // Bytes left over mean that the layout was not the one read, even if every field passed.
  if (!in.AtEnd()) Loader::Refuse();
  return r;
}

}  // namespace rectfit
