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

// The mask of a word made only of a to z, or nothing when it has any other byte.
bool maskOf(std::string_view word, std::uint32_t& mask) {
  mask = 0;
  for (const char c : word) {
    if (!isLowerLetter(c)) return false;
    mask |= 1u << letterIndex(c);
  }
  return true;
}

}  // namespace

WordFinder::WordFinder(const WordList& words) {
  entries_.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    std::uint32_t mask = 0;
    if (maskOf(word, mask)) entries_.push_back({word, mask});
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.word.size() != b.word.size()) return a.word.size() > b.word.size();
    return a.word < b.word;
  });
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.word == b.word; }),
                 entries_.end());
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
