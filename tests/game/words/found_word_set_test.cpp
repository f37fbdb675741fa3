#include "game/words/found_word_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The set answers as a std::set of the same words would, through builds and additions that
// grow its table many times over, with words found twice and words that are prefixes of others.
TEST(FoundWordSet, AnswersAsASetOfTheListsWordsWouldAsTheListGrows) {
  std::vector<std::string> words = {"cat", "dog", "cat", "", "category"};
  game::FoundWordSet found;
  EXPECT_FALSE(found.contains(words, "cat")) << "nothing before it is built";
  found.build(words);
  std::set<std::string> expected(words.begin(), words.end());
  EXPECT_EQ(found.size(), expected.size());
  for (int i = 0; i < 3000; ++i) {
    // Every third word is one the list has already.
    words.push_back(i % 3 == 0 ? words[static_cast<std::size_t>(i) / 2] : "w" + std::to_string(i));
    expected.insert(words.back());
    found.addLast(words);
  }
  EXPECT_EQ(found.size(), expected.size());
  for (const std::string& word : expected) EXPECT_TRUE(found.contains(words, word)) << word;
  for (const char* absent : {"ca", "cats", "w3", "w1 ", "W1", "dogs"})
    EXPECT_FALSE(found.contains(words, absent)) << absent;

  // Built again from the grown list, it answers the same.
  game::FoundWordSet again;
  again.build(words);
  EXPECT_EQ(again.size(), expected.size());
  EXPECT_TRUE(again.contains(words, "w2999"));
  EXPECT_FALSE(again.contains(words, "w3000"));
}

TEST(FoundWordSet, AnEmptyListHoldsNothingAndItsFirstWordCounts) {
  std::vector<std::string> words;
  game::FoundWordSet found;
  found.build(words);
  EXPECT_FALSE(found.contains(words, ""));
  words.push_back("a");
  found.addLast(words);
  EXPECT_TRUE(found.contains(words, "a"));
  EXPECT_EQ(found.size(), 1u);
  game::FoundWordSet neverBuilt;
  neverBuilt.addLast(words);
  EXPECT_TRUE(neverBuilt.contains(words, "a"));
}

}  // namespace
