/*
 * Turns the game's word list into a packed, sorted index that answers prefix questions by binary
 * search. Text, offsets, lengths, found flags and tree share one order, so a word's sorted
 * position identifies it in each of them. Words with a common prefix lie side by side, and the
 * unfound ones among them are the difference of two Fenwick sums. After construction only
 * markFound changes state, and it must update flag and tree together.
 */
#include "app/bot/bot_words.h"

#include <algorithm>
#include <limits>

#include "game/words/word_list.h"

namespace app {

namespace {

bool lettersOnly(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Longer words cannot be spelled in the time a tile flies; they are left out of the plans.
constexpr std::size_t kLongestWord = std::numeric_limits<std::uint8_t>::max();

}  // namespace

BotWords::BotWords(const game::WordList& list) {
  std::vector<std::string_view> words;
  words.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view w = list[i];
    if (w.size() <= kLongestWord && lettersOnly(w)) words.push_back(w);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());

  std::size_t bytes = 0;
  for (const std::string_view w : words) bytes += w.size();
  chars_.reserve(bytes);
  offsets_.reserve(words.size());
  lengths_.reserve(words.size());
  for (const std::string_view w : words) {
    // Taken before the append, so it is the position of the word's first character.
    offsets_.push_back(static_cast<std::uint32_t>(chars_.size()));
    lengths_.push_back(static_cast<std::uint8_t>(w.size()));
    chars_ += w;
  }
  found_.assign(words.size(), false);
  // Every word starts unfound: node i of the tree covers (i - lowbit(i), i], all ones.
  unfoundTree_.assign(words.size() + 1, 0);
  // For example, node 6 starts at 2 (words 5 and 6) and node 4 at 4.
  for (std::size_t i = 1; i <= words.size(); ++i)
    unfoundTree_[i] = static_cast<std::uint32_t>(i & (~i + 1));
}

std::size_t BotWords::indexOf(std::string_view word) const {
  std::size_t lo = 0, hi = size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (wordAt(mid) < word)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < size() && wordAt(lo) == word ? lo : size();
}

bool BotWords::markFound(std::string_view word) {
  const std::size_t i = indexOf(word);
  if (i == size() || found_[i]) return false;
  found_[i] = true;
  ++foundCount_;
  // Adding the lowest set bit climbs through the nodes that cover the word: with 10 words, index 4
  // updates nodes 5, 6 and 8, then 16 ends the loop.
  for (std::size_t node = i + 1; node < unfoundTree_.size(); node += node & (~node + 1))
    --unfoundTree_[node];
  return true;
}

bool BotWords::isNewWord(std::string_view word) const {
  const std::size_t i = indexOf(word);
  return i < size() && !found_[i];
}

std::size_t BotWords::unfoundBefore(std::size_t end) const {
  std::size_t sum = 0;
  // Clearing the lowest set bit steps to the range before: for `end` 7 it adds nodes 7, 6 and 4.
  for (std::size_t node = end; node > 0; node &= node - 1) sum += unfoundTree_[node];
  return sum;
}

std::size_t BotWords::unfoundWithPrefix(std::string_view prefix) const {
  // The words starting with the prefix are one run of the sorted list.
  const auto startsBelow = [&](std::size_t i) {
    return wordAt(i).substr(0, prefix.size()) < prefix;
  };
  const auto startsAtOrBelow = [&](std::size_t i) {
    return wordAt(i).substr(0, prefix.size()) <= prefix;
  };
  // Cutting sorted words to the prefix's length keeps their order, so each test flips once. For
  // "ca" in bat, car, cat, dog, `first` becomes 1 and `lo` ends at 3.
  std::size_t lo = 0, hi = size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (startsBelow(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  const std::size_t first = lo;
  hi = size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (startsAtOrBelow(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return unfoundBefore(lo) - unfoundBefore(first);
}

}  // namespace app
