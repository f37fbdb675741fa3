#include "game/words/word_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using game::WordList;
using namespace std::literals;

std::vector<std::string> entriesOf(const WordList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i]);
  return out;
}

std::vector<std::string> parse(std::string_view text) {
  return entriesOf(WordList(text));
}

using Words = std::vector<std::string>;

// Names each parameterised case after its `name` field.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// ---- line ends -------------------------------------------------------------------------------

struct LineEndCase {
  const char* name;
  std::string text;
};

class WordListLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(WordListLineEnds, GiveTheSameListInFileOrder) {
  EXPECT_EQ(parse(GetParam().text), (Words{"zebra", "apple", "ice cream", "apple"}));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WordListLineEnds,
    ::testing::Values(LineEndCase{"Lf", "zebra\napple\nice cream\napple\n"},
                      LineEndCase{"CrLf", "zebra\r\napple\r\nice cream\r\napple\r\n"},
                      LineEndCase{"LoneCr", "zebra\rapple\rice cream\rapple\r"},
                      LineEndCase{"Mixed", "zebra\r\napple\rice cream\napple"},
                      LineEndCase{"DoubledAndBlank",
                                  "\n\rzebra\n\r\n\napple\r\r\rice cream\n\napple\n\n"}),
    caseName<LineEndCase>);

// ---- trimming --------------------------------------------------------------------------------

struct TrimCase {
  const char* name;
  std::string line;
  Words expected;
};

class WordListTrim : public ::testing::TestWithParam<TrimCase> {};

// Each line is also checked between two other words and after a word without a final line end,
// so trimming cannot eat into a neighbour or depend on being first or last.
TEST_P(WordListTrim, TrimsOnlyTheEndsOfEachLine) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(parse(c.line), c.expected);

  Words between{"one"};
  between.insert(between.end(), c.expected.begin(), c.expected.end());
  between.push_back("two");
  EXPECT_EQ(parse("one\n" + c.line + "\ntwo\n"), between);
  EXPECT_EQ(parse("one\r\n" + c.line), Words(between.begin(), between.end() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordListTrim,
    ::testing::Values(
        TrimCase{"SpacesAndTab", "  cat\t", {"cat"}},
        TrimCase{"InteriorSpaceStays", "ice cream", {"ice cream"}},
        TrimCase{"InteriorNoBreakSpaceStays", "ice\u00A0cream", {"ice\u00A0cream"}},
        TrimCase{"AsciiControlSpaces", "\v\f cat \f\v", {"cat"}}, TrimCase{"Blank", "", {}},
        TrimCase{"WhiteSpaceOnly", " \t \v\f ", {}},
        TrimCase{"UnicodeWhiteSpaceOnly", "\u3000\u00A0\u2028\uFEFF", {}},
        TrimCase{"ByteOrderMark", "\uFEFFcat", {"cat"}},
        TrimCase{"ZeroWidthSpace", "\u200Bcat", {"cat"}},
        TrimCase{"IdeographicSpace", "\u3000cat\u3000", {"cat"}},
        TrimCase{"NoBreakSpace", "\u00A0cat\u00A0", {"cat"}},
        TrimCase{"NextLine", "\u0085cat\u0085", {"cat"}},
        TrimCase{"LineSeparator", "\u2028cat\u2029", {"cat"}},
        TrimCase{"OghamAndNarrowSpaces", "\u1680\u2000cat\u202F\u205F", {"cat"}},
        TrimCase{"MixedRunOfSpaces", " \uFEFF\t\u2003\u200A\u200Bdog \u3000\u0085 ", {"dog"}},
        TrimCase{"AccentedLetterAtEndKept", "caf\u00E9 ", {"caf\u00E9"}},
        TrimCase{"AccentedLetterAtStartKept", " \u00E9t\u00E9", {"\u00E9t\u00E9"}},
        // U+010A and U+010D end in 0x8A and 0x8D, LF and CR with the high bit set.
        TrimCase{"HighBitTwinsOfLineEndsKept",
                 "\u010A\u010Dx\u010A\u010D",
                 {"\u010A\u010Dx\u010A\u010D"}},
        // Neighbours of the white-space code points that are not white space themselves.
        TrimCase{"ZeroWidthNonJoinerKept", "\u200Ccat\u200C", {"\u200Ccat\u200C"}},
        TrimCase{"NearMissesKept",
                 "\u2030\u00A1cat\u205E\u3001\u1681",
                 {"\u2030\u00A1cat\u205E\u3001\u1681"}},
        TrimCase{"ControlBelowTabKept",
                 "\x08"
                 "cat\x0E",
                 {"\x08"
                  "cat\x0E"}},
        // Bytes that are not valid UTF-8 are not white space; the white space around them goes.
        TrimCase{"LoneContinuationBytesKept",
                 " \xA0"
                 "cat\x85 ",
                 {"\xA0"
                  "cat\x85"}},
        TrimCase{"TruncatedSequencesKept",
                 "\xE2\x80"
                 "cat\xEF\xBB",
                 {"\xE2\x80"
                  "cat\xEF\xBB"}},
        TrimCase{"OverlongSpaceKept",
                 "\xC0\xA0"
                 "cat",
                 {"\xC0\xA0"
                  "cat"}},
        TrimCase{"SpaceAfterBrokenLeadTrimmed", "cat\xC3 ", {"cat\xC3"}}),
    caseName<TrimCase>);

TEST(WordList, ByteOrderMarkBeforeTheFirstLineOfAFile) {
  EXPECT_EQ(parse("\xEF\xBB\xBF"
                  "cat\r\ndog\r\n"),
            (Words{"cat", "dog"}));
}

// Line ends are searched for several bytes at a time, so put them at every position within such
// a block and across block edges, with each line-end style.
TEST(WordList, LineEndsAtAnyPositionOfTheText) {
  for (const std::string_view end : {"\n"sv, "\r\n"sv, "\r"sv}) {
    for (std::size_t k = 1; k <= 20; ++k) {
      const std::string first(k, 'a');
      const std::string last(21 - k, 'c');
      const std::string text = first + std::string(end) + "b" + std::string(end) + last;
      EXPECT_EQ(parse(text), (Words{first, "b", last})) << "k=" << k << " end of " << end.size();
      EXPECT_EQ(parse(text + std::string(end)), (Words{first, "b", last})) << "k=" << k;
    }
  }
}

TEST(WordList, LastLineWithoutLineEndIsKept) {
  EXPECT_EQ(parse("cat\ndog"), (Words{"cat", "dog"}));
  EXPECT_EQ(parse("cat\rdog  "), (Words{"cat", "dog"}));
  EXPECT_EQ(parse("x"), (Words{"x"}));
}

TEST(WordList, EmptyOrBlankTextGivesAnEmptyList) {
  for (const std::string_view text :
       {""sv, "\n"sv, "\r\n\r\n"sv, "\r\r\r"sv, "  \n\t\r\n \u3000 \n"sv}) {
    const WordList list(text);
    EXPECT_TRUE(list.empty()) << "text of " << text.size() << " bytes";
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.contains(""));
    EXPECT_FALSE(list.contains(" "));
  }
  EXPECT_TRUE(WordList().empty());
  EXPECT_FALSE(WordList().contains("cat"));
}

// A list in capitals judges as one in small letters: the judge folds a submitted word the same
// way. Only A to Z fold; the list is not sorted or deduplicated.
TEST(WordList, CapitalsFoldButNothingIsSortedOrDeduplicated) {
  EXPECT_EQ(parse("Dog\ncat\nDog\nCAT\ncat\n"), (Words{"dog", "cat", "dog", "cat", "cat"}));
  const WordList capitals("ZEBRA\r\nAPPLE\r\nICE CREAM\r\n");
  EXPECT_TRUE(capitals.contains("zebra"));
  EXPECT_TRUE(capitals.contains("ice cream"));
  EXPECT_FALSE(capitals.contains("ZEBRA"));
}

// Folding is done eight bytes at a time: every capital at every position of such a block, and
// the bytes beside A and Z, and the letters of longer UTF-8 characters, which never fold.
TEST(WordList, FoldsExactlyTheCapitalsAtAnyPosition) {
  const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t shift = 0; shift < 8; ++shift) {
    const std::string pad(shift, 'q');
    EXPECT_EQ(parse(pad + capitals + "\n" + pad + "@[`{\n"),
              (Words{pad + "abcdefghijklmnopqrstuvwxyz", pad + "@[`{"}))
        << "shift " << shift;
  }
  EXPECT_EQ(parse("\u00C0\u00C9\u0141\u00DFE\n"), (Words{"\u00C0\u00C9\u0141\u00DFe"}));
}

TEST(WordList, EntryChecksItsIndex) {
  const WordList list("cat\ndog\n");
  EXPECT_EQ(list.entry(0), "cat");
  EXPECT_EQ(list.entry(1), "dog");
  EXPECT_THROW(static_cast<void>(list.entry(2)), std::out_of_range);
}

TEST(WordList, CopiesOwnTheirWords) {
  std::string text = "cat\ndog\n";
  WordList copy;
  {
    const WordList original(text);
    copy = original;
  }
  text.assign(text.size(), 'x');  // the list must not point into the resource text
  EXPECT_EQ(entriesOf(copy), (Words{"cat", "dog"}));
  EXPECT_TRUE(copy.contains("dog"));
}

// ---- membership ------------------------------------------------------------------------------

struct LookupCase {
  const char* word;
  bool expected;
};

class WordListContains : public ::testing::TestWithParam<LookupCase> {
 protected:
  // Prefixes, extensions and duplicates of one another, a longer entry before a shorter one,
  // and one entry with interior white space.
  const WordList list_{"cats\ncat\ncatalogue\ndog\ncat\n  ice cream \nca\n\uFEFFzoo\n"};
};

TEST_P(WordListContains, IsAnExactByteForByteMatch) {
  EXPECT_EQ(list_.contains(GetParam().word), GetParam().expected) << '"' << GetParam().word << '"';
}

INSTANTIATE_TEST_SUITE_P(Lookups, WordListContains,
                         ::testing::Values(LookupCase{"cat", true}, LookupCase{"cats", true},
                                           LookupCase{"ca", true}, LookupCase{"catalogue", true},
                                           LookupCase{"dog", true}, LookupCase{"zoo", true},
                                           LookupCase{"ice cream", true}, LookupCase{"Cat", false},
                                           LookupCase{"CAT", false}, LookupCase{"cat ", false},
                                           LookupCase{" cat", false}, LookupCase{"c", false},
                                           LookupCase{"catalog", false}, LookupCase{"dogs", false},
                                           LookupCase{"icecream", false},
                                           LookupCase{" ice cream ", false},
                                           LookupCase{"\uFEFFzoo", false}, LookupCase{"", false}));

TEST(WordList, ContainsComparesEveryByteNotJustAPrefix) {
  // Same lengths, differing only in the last or first byte, and a word with an embedded NUL.
  const WordList list("abcdef\nxbcdeg\n"s + "ab"s + '\0' + "cd\n"s);
  EXPECT_TRUE(list.contains("abcdef"));
  EXPECT_TRUE(list.contains("xbcdeg"));
  EXPECT_FALSE(list.contains("abcdeg"));
  EXPECT_FALSE(list.contains("xbcdef"));
  EXPECT_TRUE(list.contains("ab\0cd"sv));
  EXPECT_FALSE(list.contains("ab\0ce"sv));
  EXPECT_FALSE(list.contains("ab"));
}

TEST(WordList, ContainsFindsTheLastEntryOfALongList) {
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    text += 'w';
    text += std::to_string(i);
    text += '\n';
  }
  const WordList list(text);
  ASSERT_EQ(list.size(), 1000u);
  EXPECT_TRUE(list.contains("w0"));
  EXPECT_TRUE(list.contains("w999"));
  EXPECT_FALSE(list.contains("w1000"));
  EXPECT_EQ(list[999], "w999");
}

// Entries of every length, the longest past what an entry's key records, and entries that
// share a length and their first three bytes, on a list long enough for whole rounds of the
// scan and a remainder.
TEST(WordList, LongAndLookAlikeEntriesKeepTheirLengthsAndMatchExactly) {
  const std::string w254(254, 'q'), w255(255, 'q'), w300(300, 'q'), w301 = w300 + "r";
  std::string text;
  for (int i = 0; i < 37; ++i) text += "abcx" + std::to_string(i) + "\n";
  text += w301 + "\n" + w300 + "\n" + w255 + "\n" + w254 + "\nab\na\n";
  const WordList list(text);
  ASSERT_EQ(list.size(), 43u);
  EXPECT_EQ(list[37].size(), 301u);
  EXPECT_EQ(list[38], w300);
  EXPECT_EQ(list[39], w255);
  EXPECT_EQ(list[40], w254);
  EXPECT_EQ(list[42], "a");
  for (const std::string& w : {w254, w255, w300, w301, std::string("ab"), std::string("a"),
                               std::string("abcx36"), std::string("abcx0")})
    EXPECT_TRUE(list.contains(w)) << w.size() << " " << w.substr(0, 8);
  for (const std::string& w :
       {std::string(256, 'q'), std::string(299, 'q'), w300 + "q", std::string("abcx37"),
        std::string("abcx"), std::string("abc"), std::string("b")})
    EXPECT_FALSE(list.contains(w)) << w.size() << " " << w.substr(0, 8);
}

// A list built after another is its own text's, whatever the last one held.
TEST(WordList, AListBuiltAfterAnotherHoldsOnlyItsOwnWords) {
  { const WordList first("alpha\nbeta\ngamma\ndelta\n"); }
  const WordList second("cat\n");
  EXPECT_EQ(entriesOf(second), (Words{"cat"}));
  EXPECT_FALSE(second.contains("alpha"));
  { const WordList longer(std::string(5000, 'z') + "\nzz\n"); }
  const WordList third("dog\ncow\n");
  EXPECT_EQ(entriesOf(third), (Words{"dog", "cow"}));
  EXPECT_FALSE(third.contains("zz"));
}

// ---- the shipped list ------------------------------------------------------------------------

TEST(WordList, ShippedDictionaryIsLowerCaseWords) {
  const std::string path = std::string(WORDSLICE_SOURCE_ASSETS) + "/dictionary";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot open " << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = std::move(bytes).str();

  const WordList list(text);
  EXPECT_GT(list.size(), 50000u);
  std::size_t offenders = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view w = list[i];
    const bool lowerAsciiOnly =
        !w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
    if (!lowerAsciiOnly && ++offenders <= 5) ADD_FAILURE() << "entry " << i << ": \"" << w << '"';
  }
  EXPECT_EQ(offenders, 0u);

  for (const char* word : {"cat", "dog", "word", "a", "zoo", "house"}) {
    EXPECT_TRUE(list.contains(word)) << word;
  }
  for (const char* word : {"Cat", "DOG", "Word", "cat's", "", "zzzzzzzzzzzzzzzzzz"}) {
    EXPECT_FALSE(list.contains(word)) << word;
  }
}

}  // namespace
