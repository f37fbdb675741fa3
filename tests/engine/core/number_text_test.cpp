/*
 * Checks engine::grouped on zero, on either side of the first comma (950 and 1000), on negatives
 * and on the smallest 64-bit integer, whose magnitude no std::int64_t holds, so negating it first
 * would overflow.
 */
#include "engine/core/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(NumberText, DigitsAreGroupedByThreesWithTheSignKeptInFront) {
  const struct {
    std::int64_t n;
    const char* shown;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {950, "950"},
      {1000, "1,000"},
      {20000, "20,000"},
      {1746080, "1,746,080"},
      {-3000, "-3,000"},
      {-999, "-999"},
      {std::numeric_limits<std::int32_t>::max(), "2,147,483,647"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::grouped(c.n), c.shown) << c.n;
}

}  // namespace
