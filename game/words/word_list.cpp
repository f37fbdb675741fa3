#include "game/words/word_list.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace game {

namespace {

unsigned char byteAt(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool isAsciiSpace(unsigned char b) {
  return b == 0x20 || (b >= 0x09 && b <= 0x0D);
}

bool isTwoByteSpace(unsigned char b0, unsigned char b1) {
  // U+0085, U+00A0
  return b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0);
}

bool isThreeByteSpace(unsigned char b0, unsigned char b1, unsigned char b2) {
  switch (b0) {
    case 0xE1:  // U+1680
      return b1 == 0x9A && b2 == 0x80;
    case 0xE2:
      if (b1 == 0x80) {
        // U+2000..U+200B, U+2028, U+2029, U+202F
        return (b2 >= 0x80 && b2 <= 0x8B) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF;
      }
      return b1 == 0x81 && b2 == 0x9F;  // U+205F
    case 0xE3:                          // U+3000
      return b1 == 0x80 && b2 == 0x80;
    case 0xEF:  // U+FEFF
      return b1 == 0xBB && b2 == 0xBF;
    default:
      return false;
  }
}

// Bytes taken by the white-space character that `s` starts with, 0 if it starts with none.
// Each white-space character has exactly one UTF-8 form, so matching that form is decoding it;
// a malformed or truncated sequence matches nothing and stays in the word.
std::size_t spaceAtFront(std::string_view s) {
  const unsigned char b0 = byteAt(s, 0);
  if (b0 < 0x80) return isAsciiSpace(b0) ? 1 : 0;
  if (s.size() >= 2 && isTwoByteSpace(b0, byteAt(s, 1))) return 2;
  if (s.size() >= 3 && isThreeByteSpace(b0, byteAt(s, 1), byteAt(s, 2))) return 3;
  return 0;
}

// The same for the character that `s` ends with. The lead bytes 0xC2 and 0xE1..0xEF can never
// be the continuation of an earlier character, so a match at the end is a whole character
// whatever comes before it.
std::size_t spaceAtBack(std::string_view s) {
  const std::size_t n = s.size();
  const unsigned char last = byteAt(s, n - 1);
  if (last < 0x80) return isAsciiSpace(last) ? 1 : 0;
  if (n >= 2 && isTwoByteSpace(byteAt(s, n - 2), last)) return 2;
  if (n >= 3 && isThreeByteSpace(byteAt(s, n - 3), byteAt(s, n - 2), last)) return 3;
  return 0;
}

// Bit 7 of each byte of the result is set exactly when that byte of `chunk` is LF or CR.
std::uint64_t lineEndBits(std::uint64_t chunk) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
  // Exact zero-byte test: no carry crosses a byte, so no byte is flagged by its neighbour.
  const auto zeroBytes = [](std::uint64_t y) { return ~(((y & kLow7) + kLow7) | y | kLow7); };
  return zeroBytes(chunk ^ (kEachByte * '\n')) | zeroBytes(chunk ^ (kEachByte * '\r'));
}

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    const std::size_t k = spaceAtFront(s);
    if (k == 0) break;
    s.remove_prefix(k);
  }
  while (!s.empty()) {
    const std::size_t k = spaceAtBack(s);
    if (k == 0) break;
    s.remove_suffix(k);
  }
  return s;
}

}  // namespace

WordList::WordList(std::string_view text) : chars_(text) {
  assert(text.size() <= std::numeric_limits<std::uint32_t>::max());

  // The buffer is one copy of the whole text and each entry addresses its trimmed word inside
  // it: one bulk copy instead of one per word. Every entry but the last needs at least one
  // byte and one line end, which bounds the reservation for short texts.
  entries_.reserve(std::min(kReservedWords, (chars_.size() + 1) / 2));

  const std::string_view all(chars_);
  std::size_t start = 0;
  const auto endPiece = [&](std::size_t stop) {
    const std::string_view word = trim(all.substr(start, stop - start));
    if (!word.empty()) {
      entries_.push_back({static_cast<std::uint32_t>(word.data() - all.data()),
                          static_cast<std::uint32_t>(word.size())});
    }
    start = stop + 1;
  };

  // Line ends are found eight bytes at a time; on a list of short words a branch per byte, or
  // a search call per line, costs about half as much again. Little-endian order puts the
  // earliest byte in the lowest bits; on other machines the byte loop below does all the work.
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= all.size(); i += 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, all.data() + i, 8);
      for (std::uint64_t ends = lineEndBits(chunk); ends != 0; ends &= ends - 1) {
        endPiece(i + static_cast<std::size_t>(std::countr_zero(ends)) / 8);
      }
    }
  }
  for (; i < all.size(); ++i) {
    if (all[i] == '\n' || all[i] == '\r') endPiece(i);
  }
  endPiece(all.size());
}

bool WordList::contains(std::string_view word) const {
  if (word.empty()) return false;  // no entry is empty
  const char* chars = chars_.data();
  const char first = word.front();
  for (const Entry& e : entries_) {
    // Length and first byte are tested together, without a branch between them: with about
    // one entry in six sharing a word's length, a branch on the length alone is taken too
    // unpredictably, while both together rarely hold and the branch is nearly free.
    if ((e.length == word.size()) & (chars[e.offset] == first)) {
      if (std::memcmp(chars + e.offset, word.data(), word.size()) == 0) return true;
    }
  }
  return false;
}

std::string_view WordList::operator[](std::size_t i) const {
  assert(i < entries_.size());
  const Entry& e = entries_[i];
  return {chars_.data() + e.offset, e.length};
}

std::string_view WordList::entry(std::size_t i) const {
  if (i >= entries_.size()) throw std::out_of_range("WordList::entry: index past the end");
  return (*this)[i];
}

}  // namespace game
