/*
 * Checks how a random draw r becomes a letter index, through two tables: one for 26 letters and
 * one for eight, where seven draws give no letter.
 */
#include "game/field/letter_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

int letterOf(int index) {
  return index == game::kNoLetter ? '-' : 'A' + index;
}

// Row limits are inclusive: 170 is the last E, 171 lies between rows and falls back to D, and 172
// is the first T.
TEST(LetterTables, BoundariesOfThe26LetterTable) {
  const std::map<int, char> cases = {{0, 'E'},    {170, 'E'},  {171, 'D'},  {172, 'T'},
                                     {1422, 'X'}, {1423, 'D'}, {1424, 'Q'}, {1425, 'D'},
                                     {1426, 'J'}, {1427, 'D'}, {1428, 'Z'}, {1429, 'Z'}};
  for (const auto& [r, expected] : cases)
    EXPECT_EQ(letterOf(game::letterIndex26(r)), expected) << "r = " << r;
}

TEST(LetterTables, CountsOverEveryValueOfThe26LetterDraw) {
  std::array<int, 26> counts{};
  for (int r = 0; r < game::kRange26; ++r)
    ++counts[static_cast<std::size_t>(game::letterIndex26(r))];
  EXPECT_EQ(counts['D' - 'A'], 85) << "60 of its own plus the 25 values between rows";
  EXPECT_EQ(counts['R' - 'A'], 85);
  EXPECT_EQ(counts['E' - 'A'], 171);
  EXPECT_EQ(counts['Q' - 'A'], 1);
  EXPECT_EQ(counts['J' - 'A'], 1);
  for (int c : counts) EXPECT_GT(c, 0) << "every letter can be drawn";
}

TEST(LetterTables, The8LetterTableAndItsSevenUncoveredValues) {
  EXPECT_EQ(letterOf(game::letterIndex8(0)), 'E');
  EXPECT_EQ(letterOf(game::letterIndex8(905)), 'R');
  std::map<char, int> counts;
  for (int r = 0; r < game::kRange8; ++r)
    ++counts[static_cast<char>(letterOf(game::letterIndex8(r)))];
  EXPECT_EQ(counts['-'], 7);
  // Each lies just past a row, such as 171 after E's 0 to 170.
  for (int r : {171, 301, 417, 527, 631, 730, 820})
    EXPECT_EQ(game::letterIndex8(r), game::kNoLetter) << r;
  EXPECT_EQ(counts.size(), 9u) << "E T A O I N S R and the blank";
  for (int r = 0; r < game::kRange8; ++r) {
    // Where the short table has a letter, the long one must give the same letter for the same
    // draw.
    if (game::letterIndex8(r) != game::kNoLetter) {
      EXPECT_EQ(game::letterIndex8(r), game::letterIndex26(r)) << r;
    }
  }
}

}  // namespace
