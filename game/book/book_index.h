#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Store;
}

namespace game {

// One found word as the word book shows it.
struct BookEntry {
  std::string word;
  std::string sortKey;       // the word with A to Z lowered: what alphabetical order compares
  std::int32_t letters = 0;  // characters (a multi-byte character counts once)
  std::int32_t points = 0;   // what finding it scored: 10 a letter, as the judging counts them
  std::size_t foundAt = 0;   // its place among the book's words in the order they were found
  char initial = 0;          // 'a' to 'z', or 0 for a word that starts with anything else
};

// The orders the book lists its words in. Newest lists the last found first.
enum class BookOrder : std::int32_t { Alphabetical = 0, Longest = 1, Newest = 2 };

// What the word book lists: the found words, each once, in the order and under the filters
// chosen. Built from the found-word list's entries in the order they were found: empty entries
// (left by a reset of the words) are skipped, and a word that stands more than once (only an
// edited store can do that; the judging never stores a word twice) is listed once, found when
// its first entry was. The listed words' index is made again only when the order or a filter
// changes, so scrolling costs nothing.
class BookIndex {
 public:
  // The figures of the words listed now (the filters applied).
  struct Figures {
    std::size_t words = 0;
    std::int64_t letters = 0;
    // The most letters; of several, the first in alphabetical order. Empty for no word.
    std::string longest;
    std::int32_t longestLetters = 0;
  };

  BookIndex() = default;
  explicit BookIndex(const std::vector<std::string>& entries);
  // The found-word list as the store holds it (the "Wordz" + index entries, in index order).
  static BookIndex fromStore(const engine::Store& store);

  void setOrder(BookOrder order);
  // 'a' to 'z' (either case) lists only the words starting with it; 0 lists every word. A
  // letter whose words are not in the book lists none.
  void setInitial(char letter);
  // Only words of that many letters; 0 lists every length. A length that the words of the
  // chosen initial do not have is dropped for all lengths.
  void setLength(std::int32_t letters);

  BookOrder order() const { return order_; }
  char initial() const { return initial_; }
  std::int32_t length() const { return length_; }

  // Every word of the book, listed or not, in the order found.
  const std::vector<BookEntry>& entries() const { return entries_; }
  // The words listed now, in order.
  std::size_t listedCount() const { return listed_.size(); }
  const BookEntry& listed(std::size_t row) const { return entries_[listed_.at(row)]; }
  const Figures& figures() const { return figures_; }

  // Whether the book holds a word starting with the letter ('a' to 'z').
  bool hasInitial(char letter) const;
  // The lengths that the words of the chosen initial have, shortest first: what the length
  // filter steps through after "all".
  const std::vector<std::int32_t>& lengths() const { return lengths_; }

 private:
  void sortAll();
  void relist();

  std::vector<BookEntry> entries_;
  std::vector<std::uint32_t> sorted_;  // every entry in order_
  std::vector<std::uint32_t> listed_;  // the entries of sorted_ the filters let through
  std::vector<std::int32_t> lengths_;
  std::uint32_t initials_ = 0;  // bit i: a word starts with 'a' + i
  BookOrder order_ = BookOrder::Alphabetical;
  char initial_ = 0;
  std::int32_t length_ = 0;
  Figures figures_;
};

}  // namespace game
