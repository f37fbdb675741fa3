/*
 * Linear probing over positions in the caller's list: build() and addLast() write to the slot that
 * slotOf() finds, and contains() asks whether that slot is taken.
 */
#include "game/words/found_word_set.h"

#include <algorithm>
#include <functional>

namespace game {

namespace {
constexpr std::size_t kFirstSlots = 64;  // a power of two, as every size after it
}  // namespace

std::size_t FoundWordSet::hashOf(std::string_view word) {
  return std::hash<std::string_view>{}(word);
}

std::size_t FoundWordSet::slotOf(const std::vector<std::string>& words,
                                 std::string_view word) const {
  // Replaces a modulo, as the size is a power of two; callers rule out an empty table, whose mask
  // would wrap round.
  const std::size_t mask = slots_.size() - 1;
  // Ends because at least half the slots stay empty.
  for (std::size_t i = hashOf(word) & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = slots_[i];
    if (at == 0 || words[at - 1] == word) return i;
  }
}

void FoundWordSet::build(const std::vector<std::string>& words) {
  std::size_t slots = kFirstSlots;
  while (slots < 2 * words.size()) slots *= 2;
  slots_.assign(slots, 0);
  count_ = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::uint32_t& slot = slots_[slotOf(words, words[i])];
    if (slot != 0) continue;  // the same word earlier in the list
    slot = static_cast<std::uint32_t>(i + 1);
    ++count_;
  }
}

void FoundWordSet::addLast(const std::vector<std::string>& words) {
  if (words.empty()) return;
  // Room is made before probing: with 64 slots, the 33rd distinct word gives 66 > 64 and doubles
  // the table.
  if (slots_.empty() || 2 * (count_ + 1) > slots_.size()) grow(words);
  std::uint32_t& slot = slots_[slotOf(words, words.back())];
  if (slot != 0) return;
  slot = static_cast<std::uint32_t>(words.size());
  ++count_;
}

void FoundWordSet::grow(const std::vector<std::string>& words) {
  std::vector<std::uint32_t> old(std::max(kFirstSlots, 2 * slots_.size()), 0);
  old.swap(slots_);
  // The mask has changed, so each position is probed afresh; count_ stays, as no word is added
  // here.
  for (const std::uint32_t at : old)
    if (at != 0) slots_[slotOf(words, words[at - 1])] = at;
}

bool FoundWordSet::contains(const std::vector<std::string>& words, std::string_view word) const {
  return !slots_.empty() && slots_[slotOf(words, word)] != 0;
}

}  // namespace game
