/*
 * Writes more lines than the log may hold and checks that a bounded tail remains, that the count
 * includes dropped lines, and that clear resets both.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Log, ALongSessionKeepsTheLatestLinesAndCountsThemAll) {
  engine::Log log;
  log.setEcho(false);
  const std::size_t total = 3 * engine::Log::kKeptLines + 5;
  for (std::size_t i = 0; i < total; ++i) log.write("line " + std::to_string(i));
  EXPECT_EQ(log.written(), total);
  EXPECT_GE(log.lines().size(), engine::Log::kKeptLines);
  EXPECT_LE(log.lines().size(), 2 * engine::Log::kKeptLines);
  EXPECT_EQ(log.lines().back(), "line " + std::to_string(total - 1));
  // What is kept is the tail, in order.
  const std::size_t first = total - log.lines().size();
  // The kept size may lie anywhere between the two bounds, so the first kept number is worked out
  // from it.
  for (std::size_t i = 0; i < log.lines().size(); ++i)
    ASSERT_EQ(log.lines()[i], "line " + std::to_string(first + i));
  EXPECT_TRUE(log.contains("line " + std::to_string(total - engine::Log::kKeptLines)));
  EXPECT_FALSE(log.contains("line 0\n"));
  log.clear();
  EXPECT_EQ(log.written(), 0u);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
