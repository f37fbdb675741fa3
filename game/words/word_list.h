#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// The word list that submitted words are judged against, built from the whole text of the
// "dictionary" resource (UTF-8 bytes; a file saved as UTF-16 is converted first, utf16_text.h).
//
// The text is cut at every CR and at every LF, each on its own, so CR LF, LF and lone CR line
// ends all give the same list. Each piece loses its leading and trailing white space (ASCII
// U+0009..U+000D and U+0020, plus U+0085, U+00A0, U+1680, U+2000..U+200B, U+2028, U+2029,
// U+202F, U+205F, U+3000 and the byte-order mark U+FEFF); white space inside a piece stays.
// Pieces left empty are dropped. The rest keep file order and duplicates; their capitals A to Z
// become a to z, as a submitted word's do (lowerCase), so that a list written in capitals judges
// as one in small letters does, and every other byte stays as it is. Bytes that are not valid
// UTF-8 are never white space.
//
// The list is rebuilt at every scene load, so building it is one pass over the text that also
// copies it: the list keeps one copy of the text and addresses each entry inside it, with no
// allocation per word. The buffers of a list that goes away are kept for the next list built,
// so a scene load after the first takes no fresh memory for them (their contents are always
// built anew; nothing of one list survives into the next).
//
// The membership test scans a compact array in file order: one 32-bit key per entry, its
// length and first three bytes, so that an entry is only read in full when those match.
class WordList {
 public:
  // Room reserved for this many words up front; the shipped list fits without regrowth.
  static constexpr std::size_t kReservedWords = 127129;

  WordList() = default;
  // `text` must be shorter than 4 GiB: entries address their words with 32-bit offsets.
  explicit WordList(std::string_view text);
  WordList(const WordList&) = default;
  WordList& operator=(const WordList&) = default;
  WordList(WordList&& other) noexcept;
  WordList& operator=(WordList&& other) noexcept;
  ~WordList();

  // True when some entry equals `word` byte for byte: no folding of `word` (the judge folds it
  // first), no trimming, no normalisation. Deliberately a plain scan in file order with no index,
  // so one call costs at most one pass over the list; the empty word is never an entry.
  bool contains(std::string_view word) const;

  std::size_t size() const { return b_.offsets.size(); }
  bool empty() const { return b_.offsets.empty(); }

  // The entries in file order. operator[] requires i < size(); entry() throws
  // std::out_of_range otherwise. The views live as long as this list and are invalidated by
  // assigning to it.
  std::string_view operator[](std::size_t i) const;
  std::string_view entry(std::size_t i) const;

 private:
  // Each entry is where its word starts in `chars` and its key: its length (255 for any
  // longer, whose lengths are kept aside) and its first three bytes.
  struct Buffers {
    std::string chars;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> keys;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> longLengths;  // (entry, length)
  };

  // The process's one spare set of buffers, under its lock.
  static Buffers& spare(std::mutex*& lock);
  // Hands the buffers to the spare set for the next list, keeping the larger ones.
  void giveBack() noexcept;
  std::size_t lengthAt(std::size_t i) const;
  bool sameAt(std::size_t i, std::string_view word) const;

  Buffers b_;
};

}  // namespace game
