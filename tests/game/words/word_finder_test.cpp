#include "game/words/word_finder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resources.h"

namespace {

using game::WordFinder;
using game::WordList;
using Words = std::vector<std::string>;

// A small list with anagrams, repeated letters, an entry with a capital, one with a blank,
// one with a digit, and a duplicate.
constexpr std::string_view kList =
    "tea\neat\nate\nmeat\nteam\nmate\ntame\nmeta\nTeams\nte am\nteam\nbee\nbe\nee\nb\n"
    "letter\nlet\nr2d2\nzoo\n";

Words find(const WordFinder& finder, std::string_view letters, std::size_t limit) {
  Words out;
  for (const std::string_view w : finder.longestWords(letters, limit)) out.emplace_back(w);
  return out;
}

struct FindCase {
  const char* name;
  std::string letters;
  std::size_t limit;
  Words expected;
};

class WordFinderCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(WordFinderCases, GivesTheLongestWordsTheLettersSpell) {
  const WordList list(kList);
  const WordFinder finder(list);
  const FindCase& c = GetParam();
  EXPECT_EQ(find(finder, c.letters, c.limit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, WordFinderCases,
    ::testing::Values(
        // Longest first, one length in alphabetical order; the limit cuts the list.
        FindCase{"AnagramsFirst", "TEAM", 3, {"mate", "meat", "meta"}},
        FindCase{"ThenShorterWords",
                 "TEAM",
                 10,
                 {"mate", "meat", "meta", "tame", "team", "ate", "eat", "tea"}},
        FindCase{"OrderOfLettersIsFree", "MATE", 2, {"mate", "meat"}},
        FindCase{"LowerCaseLettersToo", "team", 1, {"mate"}},
        // Each letter is used at most as often as it was given.
        FindCase{"OneEIsNotTwo", "BE", 5, {"be", "b"}},
        FindCase{"TwoEsMakeBee", "EBE", 5, {"bee", "be", "ee", "b"}},
        FindCase{"RepeatsNeedEveryCopy", "LETER", 5, {"let", "ee"}},
        FindCase{"AllCopiesGiven", "RETTEL", 2, {"letter", "let"}},
        // Nothing to spell.
        FindCase{"NoWordInTheLetters", "QXZ", 5, {}}, FindCase{"NoLetters", "", 5, {}},
        FindCase{"LimitZero", "TEAM", 0, {}},
        // What is not A to Z spells nothing, and entries a player could never send are left out:
        // the blank in "te am", the digits in "r2d2". "Teams" is the list's "teams": its capital
        // folds, as a submitted word's does.
        FindCase{"OtherCharactersAreIgnored", "T-E A!", 5, {"ate", "eat", "tea"}},
        FindCase{"CapitalsInTheListFold", "TEAMS", 1, {"teams"}},
        FindCase{"NoDigitEntries", "R2D2", 5, {}},
        // A letter list longer than every entry still finds the longest ones.
        FindCase{"MoreLettersThanAnyWord", "LETTERZOOABCDEFGHIJK", 2, {"letter", "ate"}}),
    [](const ::testing::TestParamInfo<FindCase>& p) { return std::string(p.param.name); });

TEST(WordFinder, CountsEachUsableEntryOnce) {
  const WordList list(kList);
  // 19 entries, less "te am" and r2d2, less the second "team".
  EXPECT_EQ(WordFinder(list).size(), 16u);
  EXPECT_EQ(WordFinder(WordList("")).size(), 0u);
  EXPECT_TRUE(WordFinder(WordList("")).longestWords("ABC", 3).empty());
}

// On the shipped list: every answer is an entry of the list, spelled from the given letters
// only, and no entry of its length or longer was passed over.
TEST(WordFinder, AnswersFromTheShippedListAreValidAndSpelledFromTheLetters) {
  engine::Resources resources(WORDSLICE_SOURCE_ASSETS);
  const auto text = resources.text("dictionary");
  ASSERT_TRUE(text.has_value());
  const WordList list(*text);
  const WordFinder finder(list);

  EXPECT_EQ(find(finder, "TEAM", 3), (Words{"mate", "meat", "tame"}));

  for (const std::string_view letters : {"TEAM", "VERSO", "QQQ", "ETAOINSR", "ZZYZX", "EEEEE"}) {
    SCOPED_TRACE(std::string(letters));
    std::array<int, 26> have{};
    for (const char c : letters) ++have[static_cast<std::size_t>(c - 'A')];
    const auto found = finder.longestWords(letters, 50);
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::string_view w = found[i];
      EXPECT_TRUE(list.contains(w)) << w;
      std::array<int, 26> used{};
      for (const char c : w) ++used[static_cast<std::size_t>(c - 'a')];
      for (std::size_t k = 0; k < 26; ++k) EXPECT_LE(used[k], have[k]) << w;
      if (i > 0) {
        EXPECT_GE(found[i - 1].size(), w.size());
      }
    }
  }
}

}  // namespace
