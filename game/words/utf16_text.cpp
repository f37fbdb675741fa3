/*
 * Turns marked UTF-16 bytes into UTF-8 in one pass. The mark picks the byte order, unitAt() reads
 * each 16-bit unit in that order, surrogate pairs are joined into one code point, and appendUtf8()
 * writes the result.
 */
#include "game/words/utf16_text.h"

#include <cstdint>

namespace game {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes one to four bytes by the size of c: U+00E9 becomes C3 A9, its top bits in the lead byte
// and its low six in the next.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isHigh(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLow(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::string> utf16AsUtf8(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  bool bigEndian = false;
  if (byte(0) == 0xFE && byte(1) == 0xFF) {
    bigEndian = true;
  } else if (byte(0) != 0xFF || byte(1) != 0xFE) {
    return std::nullopt;
  }
  const auto unitAt = [&](std::size_t i) -> char32_t {
    return bigEndian ? char32_t{byte(i)} << 8 | byte(i + 1) : char32_t{byte(i + 1)} << 8 | byte(i);
  };

  std::string out;
  out.reserve(bytes.size() / 2);  // a list of English words: one byte a letter
  std::size_t i = 2;
  for (; i + 2 <= bytes.size(); i += 2) {
    const char32_t unit = unitAt(i);
    // The length is tested before the second unit is read, so a high surrogate at the very end
    // falls through to the replacement.
    if (isHigh(unit) && i + 4 <= bytes.size() && isLow(unitAt(i + 2))) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
      i += 2;
    } else if (isHigh(unit) || isLow(unit)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  // The loop takes whole units, so i stops short of the size only when one odd byte is left.
  if (i < bytes.size()) appendUtf8(out, kReplacement);
  return out;
}

}  // namespace game
