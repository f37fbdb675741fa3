#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/words/word_list.h"

namespace game {

// Which words of the word list a handful of letters could have spelled: the run summary's
// "words you could have made". A word can be spelled when each of its letters is among the
// given ones at least as often as the word uses it; order does not matter.
//
// Only the entries a player could ever submit take part: the judging lower-cases a
// submission and compares it byte for byte, so those are the entries made only of the letters
// a to z (the list's own capitals are folded when it is read). Entries with a blank, a digit or
// any other character are left out, and a duplicated entry counts once.
//
// Building one is a single pass over the list that works out each entry's letter set once
// and sorts the entries longest first (then alphabetically); the list itself must outlive the
// finder, whose answers are views into it. A look-up then skips every entry longer than the
// letters, tests a 26-bit letter-set mask per entry (most fail there) and counts letters only
// for the rest, and stops as soon as it has as many words as it was asked for.
class WordFinder {
 public:
  WordFinder() = default;
  explicit WordFinder(const WordList& words);

  // Up to `limit` distinct words that `letters` can spell, longest first, words of one length
  // in alphabetical order. `letters` is read case-insensitively; anything in it that is not a
  // letter A to Z (a blank, a digit, a byte of another script) is ignored, so it can spell
  // nothing.
  std::vector<std::string_view> longestWords(std::string_view letters, std::size_t limit) const;

  // How many entries take part (distinct, all a to z).
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string_view word;
    std::uint32_t mask;  // bit k: the word uses letter 'a' + k
  };

  std::vector<Entry> entries_;
};

}  // namespace game
