#include "game/words/word_list.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// `chunk` with each byte A to Z turned into a to z, eight bytes at once. A byte's high bit is
// cleared before the two additions, so no carry crosses into its neighbour, and a byte with the
// high bit set (any part of a longer UTF-8 character) is never changed.
std::uint64_t foldCapitals(std::uint64_t chunk) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kHigh = ~kLow7;
  const std::uint64_t low = chunk & kLow7;
  const std::uint64_t atLeastA = low + kEachByte * (0x80 - 'A');
  const std::uint64_t pastZ = low + kEachByte * (0x80 - 'Z' - 1);
  const std::uint64_t capitals = atLeastA & ~pastZ & ~chunk & kHigh;
  return chunk | (capitals >> 2);  // 0x80 >> 2 is the 0x20 between A and a
}

char foldCapital(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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

// An entry's length (255 for any longer) and its first three bytes, zeros where it is
// shorter: equal words have equal keys, and unequal ones rarely do.
std::uint32_t keyOf(std::string_view w) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(w[i]));
  };
  if (w.size() >= 3 && w.size() < 255)
    return static_cast<std::uint32_t>(w.size()) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2);
  const auto at = [&](std::size_t i) {
    return i < w.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(w[i])) : 0u;
  };
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(w.size(), 255));
  return length << 24 | at(0) << 16 | at(1) << 8 | at(2);
}

template <class Buffer>
void keepLarger(Buffer& spare, Buffer& mine) {
  if (mine.capacity() > spare.capacity()) spare.swap(mine);
}

}  // namespace

WordList::Buffers& WordList::spare(std::mutex*& lock) {
  // Lists are built on the main thread; the lock keeps two threads that build at once apart.
  static std::mutex spareLock;
  static Buffers buffers;
  lock = &spareLock;
  return buffers;
}

void WordList::giveBack() noexcept {
  std::mutex* lock = nullptr;
  Buffers& s = spare(lock);
  const std::lock_guard<std::mutex> held(*lock);
  keepLarger(s.chars, b_.chars);
  keepLarger(s.offsets, b_.offsets);
  keepLarger(s.keys, b_.keys);
}

WordList::WordList(WordList&& other) noexcept : b_(std::move(other.b_)) {}

WordList& WordList::operator=(WordList&& other) noexcept {
  if (this != &other) {
    giveBack();
    b_ = std::move(other.b_);
  }
  return *this;
}

WordList::~WordList() {
  giveBack();
}

WordList::WordList(std::string_view text) {
  assert(text.size() <= std::numeric_limits<std::uint32_t>::max());
  {
    std::mutex* lock = nullptr;
    Buffers& s = spare(lock);
    const std::lock_guard<std::mutex> held(*lock);
    b_.chars.swap(s.chars);
    b_.offsets.swap(s.offsets);
    b_.keys.swap(s.keys);
  }
  // Every byte of the copy is written below; a buffer kept from an equal text needs no
  // resizing at all.
  b_.chars.resize(text.size());
  b_.offsets.clear();
  b_.keys.clear();
  b_.longLengths.clear();
  // Every entry but the last needs at least one byte and one line end, which bounds the
  // reservation for short texts.
  const std::size_t room = std::min(kReservedWords, (text.size() + 1) / 2);
  b_.offsets.reserve(room);
  b_.keys.reserve(room);

  // Pieces are cut and trimmed on the text itself; the copy has the same offsets.
  const std::string_view all = text;
  char* copy = b_.chars.data();
  std::size_t start = 0;
  const char* base = all.data();
  // Keys come from the folded copy; trimming reads the text, whose white space has no capital.
  const auto byte = [copy](std::size_t i) { return static_cast<unsigned char>(copy[i]); };
  const auto printable = [](unsigned char c) { return c > 0x20 && c < 0x80; };
  const auto endPiece = [&](std::size_t stop) {
    std::size_t b = start;
    std::size_t e = stop;
    start = stop + 1;
    if (b == e) return;  // between the CR and the LF of a line end, or a blank line
    // Most pieces are a bare word: printable ASCII at both ends needs no trimming.
    if (!printable(byte(b)) || !printable(byte(e - 1))) {
      const std::string_view word = trim(all.substr(b, e - b));
      if (word.empty()) return;
      b = static_cast<std::size_t>(word.data() - base);
      e = b + word.size();
    }
    const std::size_t length = e - b;
    if (length >= 255)
      b_.longLengths.emplace_back(static_cast<std::uint32_t>(b_.offsets.size()),
                                  static_cast<std::uint32_t>(length));
    b_.offsets.push_back(static_cast<std::uint32_t>(b));
    b_.keys.push_back(length >= 3 && length < 255
                          ? static_cast<std::uint32_t>(length) << 24 |
                                std::uint32_t{byte(b)} << 16 | std::uint32_t{byte(b + 1)} << 8 |
                                byte(b + 2)
                          : keyOf(std::string_view(copy + b, length)));
  };

  // Line ends are found eight bytes at a time, and each eight bytes are folded and copied on the
  // way; on a list of short words a branch per byte, or a search call per line, costs about half
  // as much again. Little-endian order puts the earliest byte in the lowest bits; on other
  // machines the byte loop below does all the work.
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time where the processor has the instructions for it: a capital's byte
  // lies above '@' and below '[' in a signed comparison, which leaves every byte of a longer
  // UTF-8 character (negative) alone.
  const __m128i beforeA = _mm_set1_epi8('A' - 1), afterZ = _mm_set1_epi8('Z' + 1);
  const __m128i toSmall = _mm_set1_epi8(0x20);
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= all.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(all.data() + i));
    const __m128i capitals =
        _mm_and_si128(_mm_cmpgt_epi8(chunk, beforeA), _mm_cmplt_epi8(chunk, afterZ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i),
                     _mm_add_epi8(chunk, _mm_and_si128(capitals, toSmall)));
    auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr))));
    for (; ends != 0; ends &= ends - 1)
      endPiece(i + static_cast<std::size_t>(std::countr_zero(ends)));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= all.size(); i += 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, all.data() + i, 8);
      const std::uint64_t folded = foldCapitals(chunk);
      std::memcpy(copy + i, &folded, 8);
      for (std::uint64_t ends = lineEndBits(chunk); ends != 0; ends &= ends - 1) {
        endPiece(i + static_cast<std::size_t>(std::countr_zero(ends)) / 8);
      }
    }
  }
  for (; i < all.size(); ++i) {
    copy[i] = foldCapital(all[i]);
    if (all[i] == '\n' || all[i] == '\r') endPiece(i);
  }
  endPiece(all.size());
}

std::size_t WordList::lengthAt(std::size_t i) const {
  const std::uint32_t inKey = b_.keys[i] >> 24;
  if (inKey < 255) return inKey;
  const auto at = std::lower_bound(
      b_.longLengths.begin(), b_.longLengths.end(), i,
      [](const std::pair<std::uint32_t, std::uint32_t>& l, std::size_t e) { return l.first < e; });
  return at->second;
}

// Called for an entry whose key equals the word's, so the lengths already agree below 255.
bool WordList::sameAt(std::size_t i, std::string_view word) const {
  return (word.size() < 255 || lengthAt(i) == word.size()) &&
         std::memcmp(b_.chars.data() + b_.offsets[i], word.data(), word.size()) == 0;
}

bool WordList::contains(std::string_view word) const {
  if (word.empty()) return false;  // no entry is empty
  // One pass over the keys in file order; an entry is read in full only when its key matches,
  // and the first whole match ends the scan.
  const std::uint32_t key = keyOf(word);
  const std::uint32_t* keys = b_.keys.data();
  const std::size_t n = b_.keys.size();
  std::size_t i = 0;
  // Four lanes of keys at a time in the machine's vector registers (SSE2 on x86-64, NEON on
  // ARM), sixteen keys a round: a round with no matching key costs no branch per key.
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  constexpr std::size_t kRound = 16;
  const Lanes wanted = {key, key, key, key};
  for (; i + kRound <= n; i += kRound) {
    Lanes l0, l1, l2, l3;
    std::memcpy(&l0, keys + i, sizeof l0);
    std::memcpy(&l1, keys + i + 4, sizeof l1);
    std::memcpy(&l2, keys + i + 8, sizeof l2);
    std::memcpy(&l3, keys + i + 12, sizeof l3);
    const Lanes any = (l0 == wanted) | (l1 == wanted) | (l2 == wanted) | (l3 == wanted);
    if ((any[0] | any[1] | any[2] | any[3]) == 0) continue;
    for (std::size_t j = 0; j < kRound; ++j)
      if (keys[i + j] == key && sameAt(i + j, word)) return true;
  }
  for (; i < n; ++i)
    if (keys[i] == key && sameAt(i, word)) return true;
  return false;
}

std::string_view WordList::operator[](std::size_t i) const {
  assert(i < b_.offsets.size());
  return {b_.chars.data() + b_.offsets[i], lengthAt(i)};
}

std::string_view WordList::entry(std::size_t i) const {
  if (i >= b_.offsets.size()) throw std::out_of_range("WordList::entry: index past the end");
  return (*this)[i];
}

}  // namespace game
