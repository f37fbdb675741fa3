/*
 * Turns the found words into the rows the word book lists, in two stages. The constructor keeps
 * one entry for each distinct word in the order found, and those entries do not move afterwards.
 * sortAll then orders their indices in sorted_, and relist picks from these the ones the filters
 * let through, along with the lengths on offer and the figures. A new order runs both stages, a
 * new filter only the second, so sorted_ must be current whenever relist runs.
 */
#include "game/book/book_index.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "engine/store/store.h"
#include "game/state/keys.h"
#include "game/words/word_points.h"

namespace game {

namespace {

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Characters: every byte but UTF-8's continuation bytes starts one.
std::int32_t characters(std::string_view word) {
  // Counted in 64 bits and capped on return. "é" is the bytes C3 A9: A9 & C0 is 80, so only C3
  // counts and the result is 1.
  std::int64_t n = 0;
  for (const char c : word)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

BookIndex::BookIndex(const std::vector<std::string>& entries) {
  // The set holds views into the caller's strings, which stay put while the constructor runs.
  // Words compare byte for byte, so "Tea" and "tea" are two entries.
  std::unordered_set<std::string_view> seen;
  seen.reserve(entries.size());
  entries_.reserve(entries.size());
  for (const std::string& word : entries) {
    if (word.empty() || !seen.insert(word).second) continue;
    BookEntry e;
    e.word = word;
    e.sortKey = word;
    for (char& c : e.sortKey) c = lowered(c);
    e.letters = characters(word);
    e.points = wordPoints(word);
    // Read before the push, so it equals the entry's own index; skipped words use up no number.
    e.foundAt = entries_.size();
    const char first = e.sortKey[0];
    e.initial = first >= 'a' && first <= 'z' ? first : 0;
    if (e.initial) initials_ |= 1u << (e.initial - 'a');
    entries_.push_back(std::move(e));
  }
  sortAll();
}

BookIndex BookIndex::fromStore(const engine::Store& store) {
  return BookIndex(keys::storedFoundWords(store));
}

void BookIndex::setOrder(BookOrder order) {
  if (order == order_) return;
  order_ = order;
  sortAll();
}

void BookIndex::setInitial(char letter) {
  letter = lowered(letter);
  if (letter < 'a' || letter > 'z') letter = 0;
  if (letter == initial_) return;
  initial_ = letter;
  relist();
}

void BookIndex::setLength(std::int32_t letters) {
  if (letters < 0) letters = 0;
  if (letters == length_) return;
  length_ = letters;
  relist();
}

bool BookIndex::hasInitial(char letter) const {
  letter = lowered(letter);
  // The range test comes first, since the shift is only valid for 0 to 25.
  return letter >= 'a' && letter <= 'z' && (initials_ >> (letter - 'a')) & 1u;
}

void BookIndex::sortAll() {
  sorted_.resize(entries_.size());
  // Starts again from the order found, which Newest relies on: it only reverses this list.
  for (std::size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = static_cast<std::uint32_t>(i);
  const auto alphabetical = [this](std::uint32_t a, std::uint32_t b) {
    const BookEntry& x = entries_[a];
    const BookEntry& y = entries_[b];
    if (x.sortKey != y.sortKey) return x.sortKey < y.sortKey;
    return x.word < y.word;  // "Tea" and "tea": capitals first, always in the same order
  };
  switch (order_) {
    case BookOrder::Alphabetical:
      std::sort(sorted_.begin(), sorted_.end(), alphabetical);
      break;
    case BookOrder::Longest:
      std::sort(sorted_.begin(), sorted_.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (entries_[a].letters != entries_[b].letters)
          return entries_[a].letters > entries_[b].letters;
        return alphabetical(a, b);
      });
      break;
    case BookOrder::Newest:
      std::reverse(sorted_.begin(), sorted_.end());
      break;
  }
  relist();
}

void BookIndex::relist() {
  // The lengths on offer follow the letter; a length it does not have falls back to all.
  lengths_.clear();
  for (const BookEntry& e : entries_)
    if (!initial_ || e.initial == initial_) lengths_.push_back(e.letters);
  std::sort(lengths_.begin(), lengths_.end());
  lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
  // Must come before the listing below, which filters by length_.
  if (length_ && !std::binary_search(lengths_.begin(), lengths_.end(), length_)) length_ = 0;

  listed_.clear();
  figures_ = {};
  const BookEntry* longest = nullptr;
  for (const std::uint32_t i : sorted_) {
    const BookEntry& e = entries_[i];
    if ((initial_ && e.initial != initial_) || (length_ && e.letters != length_)) continue;
    listed_.push_back(i);
    figures_.letters += e.letters;
    // Compared in full because sorted_ may be in any of the orders: the first longest word met
    // need not be the alphabetical first.
    if (!longest || e.letters > longest->letters ||
        (e.letters == longest->letters &&
         (e.sortKey < longest->sortKey ||
          (e.sortKey == longest->sortKey && e.word < longest->word))))
      longest = &e;
  }
  figures_.words = listed_.size();
  if (longest) {
    figures_.longest = longest->word;
    figures_.longestLetters = longest->letters;
  }
}

}  // namespace game
