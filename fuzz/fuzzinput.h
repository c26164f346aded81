#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace rectfit::fuzzing {

/// Ends the fuzz target with `what` on stderr unless `condition` holds, so that libFuzzer keeps
/// the input as a crash.
inline void Require(bool condition, const char* target, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

/// The fuzzer's input read front to back; past its end every byte reads as 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::int16_t Int16() {
    const auto low = Byte();
    return static_cast<std::int16_t>(low | (Byte() << 8));
  }
  bool Empty() const { return pos_ >= size_; }
  /// The bytes not read yet.
  std::vector<std::uint8_t> Rest() const { return {data_ + std::min(pos_, size_), data_ + size_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace rectfit::fuzzing
