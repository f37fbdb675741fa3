#include "game/words/word_finder.h"

#include <algorithm>
#include <array>

namespace game {

namespace {

using Counts = std::array<std::uint8_t, 26>;

bool isLowerLetter(char c) {
  return c >= 'a' && c <= 'z';
}

std::size_t letterIndex(char c) {
  return static_cast<std::size_t>(c - 'a');
}

// Each byte's bit: 'a' + k gives bit k, every other byte the flag of a word that can never be
// sent. One look-up a byte without a branch: the list's million bytes are read once a build.
constexpr std::uint32_t kNotALetter = 1u << 31;
constexpr std::array<std::uint32_t, 256> kLetterBits = [] {
  std::array<std::uint32_t, 256> bits{};
  for (std::size_t b = 0; b < 256; ++b) bits[b] = kNotALetter;
  for (std::size_t k = 0; k < 26; ++k) bits['a' + k] = 1u << k;
  return bits;
}();

// The mask of a word made only of a to z, or false when it has any other byte.
bool maskOf(std::string_view word, std::uint32_t& mask) {
  std::uint32_t bits = 0;
  for (const char c : word) bits |= kLetterBits[static_cast<unsigned char>(c)];
  mask = bits;
  return (bits & kNotALetter) == 0;
}

}  // namespace

WordFinder::WordFinder(const WordList& words) {
  // Longest first by counting the lengths and placing each entry in its length's place, file
  // order kept within a length: two passes over the list and no comparison sort. The shipped
  // list is in byte order with no duplicates, so one pass over neighbours then only confirms
  // each length's entries are in order; any other list gets them sorted.
  const std::size_t n = words.size();
  std::vector<std::uint32_t> masks(n);
  std::vector<std::size_t> perLength;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view word = words[i];
    if (!maskOf(word, masks[i])) {
      masks[i] = 0;  // an entry of a to z has at least one letter, so 0 marks the others
      continue;
    }
    if (word.size() >= perLength.size()) perLength.resize(word.size() + 1);
    ++perLength[word.size()];
  }
  // next[len]: where the next entry of that length goes; the longest come first.
  std::vector<std::size_t> next(perLength.size(), 0);
  std::size_t total = 0;
  for (std::size_t len = perLength.size(); len-- > 0;) {
    next[len] = total;
    total += perLength[len];
  }
  entries_.resize(total);
  for (std::size_t i = 0; i < n; ++i) {
    if (masks[i] == 0) continue;
    const std::string_view word = words[i];
    entries_[next[word.size()]++] = {word, masks[i]};
  }

  const auto byWord = [](const Entry& x, const Entry& y) { return x.word < y.word; };
  const auto sameWord = [](const Entry& x, const Entry& y) { return x.word == y.word; };
  std::size_t kept = 0;
  std::size_t first = 0;
  for (std::size_t len = perLength.size(); len-- > 0;) {
    const std::size_t last = first + perLength[len];
    // In order and without duplicates: one comparison a neighbour.
    bool plain = true;
    for (std::size_t i = first + 1; i < last && plain; ++i)
      plain = entries_[i - 1].word.compare(entries_[i].word) < 0;
    const auto from = entries_.begin() + static_cast<std::ptrdiff_t>(first);
    auto to = entries_.begin() + static_cast<std::ptrdiff_t>(last);
    if (!plain) {
      std::sort(from, to, byWord);
      to = std::unique(from, to, sameWord);
    }
    // Close the gap that the duplicates of the longer lengths left.
    const auto at = entries_.begin() + static_cast<std::ptrdiff_t>(kept);
    kept = static_cast<std::size_t>((at == from ? to : std::move(from, to, at)) - entries_.begin());
    first = last;
  }
  entries_.resize(kept);
}

std::vector<std::string_view> WordFinder::longestWords(std::string_view letters,
                                                       std::size_t limit) const {
  std::vector<std::string_view> found;
  if (limit == 0 || entries_.empty()) return found;

  Counts have{};
  std::uint32_t haveMask = 0;
  std::size_t usable = 0;
  for (const char raw : letters) {
    const char c = raw >= 'A' && raw <= 'Z' ? static_cast<char>(raw - 'A' + 'a') : raw;
    if (!isLowerLetter(c)) continue;
    const std::size_t k = letterIndex(c);
    if (have[k] < 255) ++have[k];
    haveMask |= 1u << k;
    ++usable;
  }
  if (usable == 0) return found;

  // Entries longer than the letters cannot be spelled; they all come first.
  const auto start =
      std::partition_point(entries_.begin(), entries_.end(),
                           [usable](const Entry& e) { return e.word.size() > usable; });
  for (auto it = start; it != entries_.end(); ++it) {
    const Entry& e = *it;
    if ((e.mask & ~haveMask) != 0) continue;
    Counts left = have;
    bool spelled = true;
    for (const char c : e.word) {
      std::uint8_t& n = left[letterIndex(c)];
      if (n == 0) {
        spelled = false;
        break;
      }
      --n;
    }
    if (!spelled) continue;
    found.push_back(e.word);
    if (found.size() == limit) break;
  }
  return found;
}

}  // namespace game
