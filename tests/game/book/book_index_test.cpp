/*
 * Checks the index behind the word book: how a found-word list becomes entries, how they are
 * ordered and filtered, and what the totals say. A test builds an index from words or from a
 * store, sets an order, a letter or a length, and reads back the listing, the figures and the
 * lengths on offer, which must follow each setting at once. Order and filters are separate
 * settings, but a change of letter can clear the chosen length. Several tests share kFound, whose
 * seven real words have 24 letters in all.
 */
#include "game/book/book_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/store/memory_store.h"
#include "game/state/keys.h"

namespace {

using game::BookIndex;
using game::BookOrder;

// Reads through listed(), so the result has the order and filters applied, unlike entries().
std::vector<std::string> listedWords(const BookIndex& index) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < index.listedCount(); ++i) words.push_back(index.listed(i).word);
  return words;
}

// Found in this order; the empty entries are what a reset of the words leaves.
const std::vector<std::string> kFound = {"tea", "",    "meat", "team", "at",
                                         "",    "eat", "mate", "tame"};

TEST(BookIndexTest, EachOrderListsTheFoundWords) {
  struct Case {
    BookOrder order;
    std::vector<std::string> words;
  };
  // The first case is used again after the loop and has to stay the alphabetical one.
  const Case cases[] = {
      {BookOrder::Alphabetical, {"at", "eat", "mate", "meat", "tame", "tea", "team"}},
      // Longest first, ties alphabetical.
      {BookOrder::Longest, {"mate", "meat", "tame", "team", "eat", "tea", "at"}},
      // The last found first.
      {BookOrder::Newest, {"tame", "mate", "eat", "at", "team", "meat", "tea"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    // A new index for each case, so that no order carries over from the one before.
    BookIndex index(kFound);
    index.setOrder(c.order);
    EXPECT_EQ(listedWords(index), c.words);
  }
  // Back to an order already used gives the same list again.
  BookIndex index(kFound);
  index.setOrder(BookOrder::Newest);
  index.setOrder(BookOrder::Alphabetical);
  EXPECT_EQ(listedWords(index), cases[0].words);
}

TEST(BookIndexTest, EmptyEntriesAreSkippedAndDuplicatesListedOnceAtTheirFirstFinding) {
  // The first findings run tea, eat, ate, so newest first reads them backwards. Three words of
  // three letters give the 9 below.
  BookIndex index({"", "tea", "", "", "eat", "tea", "", "eat", "ate"});
  EXPECT_EQ(index.entries().size(), 3u);
  index.setOrder(BookOrder::Newest);
  EXPECT_EQ(listedWords(index), (std::vector<std::string>{"ate", "eat", "tea"}));
  EXPECT_EQ(index.figures().words, 3u);
  EXPECT_EQ(index.figures().letters, 9);

  // Reset entries alone make an empty book, not a book with one empty word.
  BookIndex onlyEmpty({"", "", ""});
  EXPECT_EQ(onlyEmpty.listedCount(), 0u);
  EXPECT_EQ(onlyEmpty.figures().words, 0u);
  EXPECT_EQ(onlyEmpty.figures().longest, "");
  EXPECT_TRUE(onlyEmpty.lengths().empty());
}

TEST(BookIndexTest, FiltersByFirstLetterAndLengthAndTheFiguresFollowThem) {
  struct Case {
    char initial;
    std::int32_t length;
    std::vector<std::string> words;
    std::int64_t letters;
    std::string longest;
  };
  // An initial of 0 means every letter and a length of 0 every length. Ties for the longest go to
  // the alphabetically first, so mate wins over meat, tame and team.
  const Case cases[] = {
      {0, 0, {"at", "eat", "mate", "meat", "tame", "tea", "team"}, 24, "mate"},
      {'t', 0, {"tame", "tea", "team"}, 11, "tame"},
      {'T', 0, {"tame", "tea", "team"}, 11, "tame"},  // either case
      {0, 3, {"eat", "tea"}, 6, "eat"},
      {'m', 4, {"mate", "meat"}, 8, "mate"},
      {'a', 0, {"at"}, 2, "at"},
      {'z', 0, {}, 0, ""},  // no word starts with it
      // A length no word has falls back to every length.
      {0, 9, {"at", "eat", "mate", "meat", "tame", "tea", "team"}, 24, "mate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("initial ") + (c.initial ? c.initial : '-') + " length " +
                 std::to_string(c.length));
    BookIndex index(kFound);
    // The letter goes first because a change of letter can clear a length already set, as the next
    // test shows.
    index.setInitial(c.initial);
    index.setLength(c.length);
    EXPECT_EQ(listedWords(index), c.words);
    EXPECT_EQ(index.figures().words, c.words.size());
    EXPECT_EQ(index.figures().letters, c.letters);
    EXPECT_EQ(index.figures().longest, c.longest);
  }
}

TEST(BookIndexTest, LengthsOnOfferFollowTheLetterAndDropALengthItLacks) {
  BookIndex index(kFound);
  // Each length is offered once, shortest first, however many words have it.
  EXPECT_EQ(index.lengths(), (std::vector<std::int32_t>{2, 3, 4}));
  EXPECT_TRUE(index.hasInitial('e'));
  EXPECT_TRUE(index.hasInitial('E'));
  EXPECT_FALSE(index.hasInitial('b'));
  EXPECT_FALSE(index.hasInitial('?'));
  index.setLength(2);
  EXPECT_EQ(listedWords(index), (std::vector<std::string>{"at"}));
  index.setInitial('t');  // no two-letter word starts with t
  EXPECT_EQ(index.lengths(), (std::vector<std::int32_t>{3, 4}));
  // Nought is the setting for every length. Had the 2 been kept, the list under t would be empty.
  EXPECT_EQ(index.length(), 0);
  EXPECT_EQ(listedWords(index), (std::vector<std::string>{"tame", "tea", "team"}));
  // The order applies under the filters.
  index.setOrder(BookOrder::Newest);
  // The t-words were found as tea, team, tame.
  EXPECT_EQ(listedWords(index), (std::vector<std::string>{"tame", "team", "tea"}));
}

TEST(BookIndexTest, LettersAndPointsOfEachWord) {
  struct Case {
    std::string word;
    std::int32_t letters;
    std::int32_t points;
    char initial;
  };
  // In these cases points are ten for each UTF-16 unit, while letters count whole characters. The
  // two part only for the last character of the fourth word: 3 letters, but 2 + 2 units and so 40
  // points. The initial is kept in lower case.
  const Case cases[] = {
      {"tea", 3, 30, 't'},
      {"Zebra", 5, 50, 'z'},
      {"café", 4, 40, 'c'},                // é is two bytes, one letter
      {"ab\xF0\x9F\x98\x80", 3, 40, 'a'},  // a character beyond U+FFFF scores two units, as judged
      {"9lives", 6, 60, 0},                // starts with no letter: listed only under all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    BookIndex index({c.word});
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_EQ(index.entries()[0].letters, c.letters);
    EXPECT_EQ(index.entries()[0].points, c.points);
    EXPECT_EQ(index.entries()[0].initial, c.initial);
  }
}

TEST(BookIndexTest, AlphabeticalIgnoresCapitalsAndLongestTiesGoAlphabetical) {
  BookIndex index({"Tea", "bat", "apple", "Bee", "tea"});
  // Plain byte order would put Bee and Tea ahead of apple. Tea and tea differ in case and so
  // remain two entries.
  EXPECT_EQ(listedWords(index), (std::vector<std::string>{"apple", "bat", "Bee", "Tea", "tea"}));
  index.setOrder(BookOrder::Longest);
  EXPECT_EQ(listedWords(index), (std::vector<std::string>{"apple", "bat", "Bee", "Tea", "tea"}));
  index.setInitial('b');
  // Under b only bat and Bee are left, both of three letters, so the alphabetical tie rule
  // decides.
  EXPECT_EQ(index.figures().longest, "bat");
}

TEST(BookIndexTest, FromStoreReadsTheFoundWordListAsTheJudgingKeepsIt) {
  engine::MemoryStore store;
  store.setText(game::keys::wordz(0), "tea");
  store.setText(game::keys::wordz(1), "");  // a reset entry
  store.setText(game::keys::wordz(2), "meat");
  store.setText(game::keys::wordz(4), "team");   // entry 3 absent
  store.setText(game::keys::wordz(9), "never");  // beyond the count: still an entry
  store.setInt(game::keys::kNumberOfWords, 5);
  BookIndex index = BookIndex::fromStore(store);
  index.setOrder(BookOrder::Newest);
  // Newest goes by entry number, here 9, 4, 2, 0; the gap at 3 and the empty entry at 1 do not end
  // the reading.
  EXPECT_EQ(listedWords(index), (std::vector<std::string>{"never", "team", "meat", "tea"}));

  // The entries are what the store holds, whatever the count says.
  for (const std::int32_t count : {2147483647, -3, 0}) {
    // The largest 32-bit value, a negative one and nought: none of them may add entries or hide
    // the four that exist.
    store.setInt(game::keys::kNumberOfWords, count);
    EXPECT_EQ(BookIndex::fromStore(store).entries().size(), 4u) << count;
  }
  EXPECT_EQ(BookIndex::fromStore(engine::MemoryStore{}).listedCount(), 0u);
}

}  // namespace
