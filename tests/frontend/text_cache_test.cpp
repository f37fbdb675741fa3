#include "frontend/text_cache.h"

#include <gtest/gtest.h>

#include "tests/frontend/frontend_fixture.h"

namespace {

using frontend::TextCache;

struct TextCacheTest : frontend_testing::DisplayTest {
  frontend::Display display = open();
  TextCache cache{display.window().renderer(), display.fonts()};
};

TEST_F(TextCacheTest, ATextIsRenderedOnceWhateverItsBoxOrColour) {
  const TextCache::Entry* first = cache.get("SCORE 120", 32, 500, 0);
  ASSERT_NE(first, nullptr);
  const TextCache::Entry* again = cache.get("SCORE 120", 32, 400, 1);  // still fits on a line
  EXPECT_EQ(again, first);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_NE(cache.get("SCORE 120", 48, 500, 0), first) << "another size is another texture";
  EXPECT_NE(cache.get("SCORE 130", 32, 500, 0), first);
  EXPECT_EQ(cache.size(), 3u);
}

TEST_F(TextCacheTest, TextWiderThanItsBoxWrapsOntoLines) {
  const TextCache::Entry* line = cache.get("ONE TWO THREE", 32, 0, 0);
  const TextCache::Entry* wrapped = cache.get("ONE TWO THREE", 32, 120, 0);
  ASSERT_NE(line, nullptr);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_GT(line->w, 120);
  EXPECT_LE(wrapped->w, 120);
  EXPECT_GE(wrapped->h, 2 * line->h) << "at least three lines of about a line each";
  const TextCache::Entry* broken = cache.get("A\nB", 32, 0, 0);
  ASSERT_NE(broken, nullptr);
  EXPECT_GT(broken->h, line->h) << "a line break always breaks";
}

TEST_F(TextCacheTest, TextsNotDrawnForAWhileAreLetGo) {
  cache.get("KEPT", 32, 0, 0);
  cache.get("DROPPED", 32, 0, 0);
  for (long frame = 0; frame < TextCache::kKeepFrames + 1; ++frame) {
    cache.get("KEPT", 32, 0, 0);
    cache.endFrame();
  }
  EXPECT_EQ(cache.size(), 1u);
  cache.get("KEPT", 32, 0, 0);
  EXPECT_EQ(cache.size(), 1u) << "the kept one is still there";
}

TEST_F(TextCacheTest, EmptyTextIsNothing) {
  EXPECT_EQ(cache.get("", 32, 0, 0), nullptr);
}

}  // namespace
