/*
 * Turns numbers, texts and file names into pieces of JSON that callers join into larger objects.
 * CharacterLength decides what counts as a UTF-8 character for both IsUtf8 and JsonString, so
 * JsonName gives a plain string exactly when JsonString has no byte to replace. The functions
 * share no state.
 */
#include "cli/json.h"

#include "core/realformat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace rectfit {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view Base64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The length of the UTF-8 character at the front of `text`, or 0 when its bytes are not one
/// (an overlong form, a surrogate or beyond U+10FFFF included).
std::size_t CharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so `text` must not be empty; both callers see to that.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed ranges keep out overlong forms (E0, F0), surrogates (ED) and values beyond
    // U+10FFFF (F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size is tested first, so that no byte past the end is read here or in the loop.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

std::string Base64(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // `count` bytes fill count + 1 digits and "=" pads the rest: "M" (0x4D) makes the group
    // 0x4D0000 and gives "TQ==".
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= count ? Base64Digits[group >> (18 - 6 * k) & 63] : '=';
  }
  return out;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = CharacterLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string JsonName(std::string_view name) {
  if (IsUtf8(name)) return JsonString(name);
  return "{\"text\": " + JsonString(name) + ", \"bytes\": \"" + Base64(name) + "\"}";
}

std::string JsonNumber(double value) {
  return ShortestText(value);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t length = CharacterLength(text.substr(at));
      out += length == 0 ? Replacement : text.substr(at, length);
      // The loop adds the last step itself. A bad byte moves on by one byte alone, so a character
      // cut after two of its three bytes becomes two replacements.
      at += std::max<std::size_t>(length, 1) - 1;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace rectfit
