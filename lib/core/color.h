#pragma once

#include <cstdint>

namespace rectfit {

/// A platform colour value, 0x00BBGGRR: red in the lowest byte, blue in the third.
struct Color {
  std::uint32_t Value = 0;
  friend bool operator==(Color, Color) = default;
};

inline constexpr Color clBlack{0x000000};
inline constexpr Color clBlue{0xFF0000};
inline constexpr Color clRed{0x0000FF};
inline constexpr Color clGreen{0x008000};

}  // namespace rectfit
