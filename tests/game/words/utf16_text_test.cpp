#include "game/words/utf16_text.h"

#include <gtest/gtest.h>

#include <string>

#include "game/words/word_list.h"

namespace game {
namespace {

// `text` (ASCII and the characters given as code units) as UTF-16 bytes with a byte-order mark.
std::string asUtf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

TEST(Utf16Text, EitherByteOrderGivesTheSameUtf8) {
  const std::u16string text = u"cat\r\nCAF\u00C9\r\n\u65E5\u672C\r\n\U0001F600\r\n";
  const std::string utf8 = "cat\r\nCAF\u00C9\r\n\u65E5\u672C\r\n\U0001F600\r\n";
  for (const bool bigEndian : {false, true}) {
    EXPECT_EQ(utf16AsUtf8(asUtf16(text, bigEndian)), utf8) << "big-endian " << bigEndian;
  }
}

TEST(Utf16Text, OtherBytesAreLeftToBeReadAsUtf8) {
  for (const std::string bytes : {"", "c", "cat\n",
                                  "\xEF\xBB\xBF"
                                  "cat\n",
                                  "\xFF"}) {
    EXPECT_FALSE(utf16AsUtf8(bytes).has_value()) << bytes;
  }
}

TEST(Utf16Text, DamageBecomesReplacementCharactersAndTheRestIsRead) {
  // A lone high surrogate, a lone low one, and an odd byte at the end.
  std::string bytes = asUtf16(
                          u"a\xD800"
                          u"b\xDC00"
                          u"c",
                          false) +
                      "x";
  EXPECT_EQ(utf16AsUtf8(bytes), "a\uFFFDb\uFFFDc\uFFFD");
}

// A list saved as UTF-16 by an editor, in capitals: it judges as the shipped list does.
TEST(Utf16Text, AListSavedAsUtf16InCapitalsJudgesLikeAnyOther) {
  const auto text = utf16AsUtf8(asUtf16(u"ZEBRA\r\nAPPLE\r\n", false));
  ASSERT_TRUE(text.has_value());
  const WordList list(*text);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list.contains("zebra"));
  EXPECT_TRUE(list.contains("apple"));
}

}  // namespace
}  // namespace game
