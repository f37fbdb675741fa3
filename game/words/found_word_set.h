#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Which words a list of found words holds, for a list that only grows at its end: a hash table
// of the words' positions in the list (four bytes a slot, at most half of them taken) that
// looks each one up in the list itself, instead of a second copy of every word. A player with
// 20,000 found words keeps a quarter of a megabyte for it, not one and a half.
//
// The list is passed to every call, so the set never holds on to it; it must be the list the
// set was built from, grown only by the words add() was told of.
class FoundWordSet {
 public:
  // Indexes every word of `words`, forgetting what came before.
  void build(const std::vector<std::string>& words);
  // `words.back()` has just been put at the list's end.
  void addLast(const std::vector<std::string>& words);
  bool contains(const std::vector<std::string>& words, std::string_view word) const;
  // Words indexed (a word twice in the list counts once).
  std::size_t size() const { return count_; }

 private:
  static std::size_t hashOf(std::string_view word);
  // The slot of `word`: the one holding it, else the empty one where it would go.
  std::size_t slotOf(const std::vector<std::string>& words, std::string_view word) const;
  void grow(const std::vector<std::string>& words);

  std::vector<std::uint32_t> slots_;  // a word's position + 1; 0 for an empty slot
  std::size_t count_ = 0;
};

}  // namespace game
