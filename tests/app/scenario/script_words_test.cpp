/*
 * Covers the word level of the script language: splitting a line into words, reading numbers and
 * booleans from them, and quoting text so that it splits back unchanged. Each word remembers
 * whether it was quoted, and the number parsers depend on that mark.
 */
#include "app/scenario/script_words.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> texts(const std::string& line) {
  std::vector<std::string> out;
  for (const app::Word& w : app::splitWords(line)) out.push_back(w.text);
  return out;
}

TEST(ScriptWords, SplitsOnBlanksAndKeepsQuotedTextsWhole) {
  using V = std::vector<std::string>;
  // The carriage return counts as a blank, so a line with a Windows ending gains no extra word.
  EXPECT_EQ(texts("  down\t270   480 \r"), (V{"down", "270", "480"}));
  EXPECT_EQ(texts("expect label A == \"two words\""),
            (V{"expect", "label", "A", "==", "two words"}));
  EXPECT_EQ(texts("click Play # press it"), (V{"click", "Play"}));
  EXPECT_EQ(texts("expect log \"#1 \\\"x\\\" \\\\\" # c"), (V{"expect", "log", "#1 \"x\" \\"}));
  EXPECT_EQ(texts("set text K \"\""), (V{"set", "text", "K", ""}));
  EXPECT_EQ(texts("# only a comment"), V{});
  EXPECT_EQ(texts(""), V{});
  EXPECT_TRUE(app::splitWords("x \"q\"")[1].quoted);
  EXPECT_FALSE(app::splitWords("x q")[1].quoted);
}

// The leading x makes the quoted text word 1. Exactly two words means no blank or # inside it
// split or cut the line.
TEST(ScriptWords, QuotingRoundTrips) {
  for (const std::string s : {"", "plain", "a \"b\"", "back\\slash", "# not a comment", " lead"}) {
    const auto words = app::splitWords("x " + app::quoteText(s));
    ASSERT_EQ(words.size(), 2u) << s;
    EXPECT_EQ(words[1].text, s);
  }
}

// Quotes appear where the bare word would split, start a comment, vanish or contain a backslash.
TEST(ScriptWords, AScriptWordIsQuotedOnlyWhenItMustBe) {
  EXPECT_EQ(app::scriptWord("Canvas/Menu"), "Canvas/Menu");
  EXPECT_EQ(app::scriptWord("Main Camera"), "\"Main Camera\"");
  EXPECT_EQ(app::scriptWord("#1"), "\"#1\"");
  EXPECT_EQ(app::scriptWord(""), "\"\"");
  EXPECT_EQ(app::scriptWord("a\\b"), "\"a\\\\b\"");
}

TEST(ScriptWords, RejectsBrokenQuotes) {
  // In turn: never closed, opened inside a word, followed directly by a letter, and an unknown
  // escape.
  for (const char* line : {"\"open", "a\"b\"", "\"a\"b", "\"bad \\n escape\""})
    EXPECT_THROW(app::splitWords(line), app::ScriptError) << line;
}

TEST(ScriptWords, NumbersAreCheckedWhole) {
  const auto w = [](const char* t) { return app::Word{t, false}; };
  EXPECT_EQ(app::parseUint64(w("18446744073709551615"), "n"), 18446744073709551615u);
  EXPECT_EQ(app::parseInt32(w("+12"), "n"), 12);
  // Written as a subtraction because 2147483648 does not fit an int before the minus applies.
  EXPECT_EQ(app::parseInt32(w("-2147483648"), "n"), -2147483647 - 1);
  EXPECT_EQ(app::parseFloat(w("2.5"), "n"), 2.5f);
  EXPECT_TRUE(app::parseBool(w("true"), "b"));
  // "-0" fails for its sign although its value fits; the last entry is one above the maximum.
  for (const char* bad : {"", "1x", "0x10", "1 ", "-0", "18446744073709551616"})
    EXPECT_THROW(app::parseUint64(w(bad), "n"), app::ScriptError) << bad;
  for (const char* bad : {"2147483648", "1.5", "ten"})
    EXPECT_THROW(app::parseInt32(w(bad), "n"), app::ScriptError) << bad;
  // "1e99" is well formed but beyond a float's range.
  for (const char* bad : {"nan", "inf", "1e99", "."})
    EXPECT_THROW(app::parseFloat(w(bad), "n"), app::ScriptError) << bad;
  EXPECT_THROW(app::parseCount(w("0"), "n"), app::ScriptError);
  EXPECT_THROW(app::parseInt32(app::Word{"3", true}, "n"), app::ScriptError)
      << "a quoted text is not a number";
  EXPECT_THROW(app::parseBool(w("yes"), "b"), app::ScriptError);
}

}  // namespace
