#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The word list that submitted words are judged against, built from the whole text of the
// "dictionary" resource (UTF-8 bytes).
//
// The text is cut at every CR and at every LF, each on its own, so CR LF, LF and lone CR line
// ends all give the same list. Each piece loses its leading and trailing white space (ASCII
// U+0009..U+000D and U+0020, plus U+0085, U+00A0, U+1680, U+2000..U+200B, U+2028, U+2029,
// U+202F, U+205F, U+3000 and the byte-order mark U+FEFF); white space inside a piece stays.
// Pieces left empty are dropped. The rest keep file order, case and duplicates. Bytes that are
// not valid UTF-8 are never white space.
//
// The list is rebuilt at every scene load, so building it is one pass over the text: the list
// keeps one copy of the text and addresses each entry inside it, with no allocation per word.
class WordList {
 public:
  // Room reserved for this many words up front; the shipped list fits without regrowth.
  static constexpr std::size_t kReservedWords = 127129;

  WordList() = default;
  // `text` must be shorter than 4 GiB: entries address their words with 32-bit offsets.
  explicit WordList(std::string_view text);

  // True when some entry equals `word` byte for byte: case-sensitive, no trimming, no
  // normalisation. Deliberately a plain scan in file order with no index, so one call costs
  // at most one pass over the list; the empty word is never an entry.
  bool contains(std::string_view word) const;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The entries in file order. operator[] requires i < size(); entry() throws
  // std::out_of_range otherwise. The views live as long as this list and are invalidated by
  // assigning to it.
  std::string_view operator[](std::size_t i) const;
  std::string_view entry(std::size_t i) const;

 private:
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
  };

  std::string chars_;
  std::vector<Entry> entries_;
};

}  // namespace game
