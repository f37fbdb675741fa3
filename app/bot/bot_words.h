#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {
class WordList;
}

namespace app {

// The word list as the autoplay bot plans with it: the entries made of the letters a to z
// only (the letters a tile can carry), sorted and without duplicates, each marked found or
// not, and how many words not yet found start with a given prefix. This is the bot's own
// planning aid, apart from the game: the game's judging never sees it.
class BotWords {
 public:
  BotWords() = default;
  explicit BotWords(const game::WordList& list);

  std::size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }

  // Marks a word found. Returns true when it is one of the list's words and was not found
  // before; anything else (a word outside the list, one found already, an empty entry) is
  // ignored.
  bool markFound(std::string_view word);
  // A word of the list that is not found yet.
  bool isNewWord(std::string_view word) const;
  // How many words not yet found start with `prefix` (the prefix itself included when it is
  // one); for an empty prefix, every word not yet found.
  std::size_t unfoundWithPrefix(std::string_view prefix) const;
  std::size_t foundCount() const { return foundCount_; }

 private:
  std::string_view wordAt(std::size_t i) const {
    return {chars_.data() + offsets_[i], lengths_[i]};
  }
  // The index of `word`, or size() when it is not in the list.
  std::size_t indexOf(std::string_view word) const;
  // Words not yet found among the first `end` words (a Fenwick tree's prefix sum).
  std::size_t unfoundBefore(std::size_t end) const;

  std::string chars_;
  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint8_t> lengths_;
  std::vector<bool> found_;
  std::vector<std::uint32_t> unfoundTree_;  // 1-based Fenwick tree over "not found yet"
  std::size_t foundCount_ = 0;
};

}  // namespace app
