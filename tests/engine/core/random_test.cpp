// The engine's random numbers are its own code, so that a seed plays the same game on every
// platform. Natively they must also be exactly what the standard library gave before (every
// seeded test, scenario and recording depends on that): checked here against libstdc++'s
// std::mt19937_64 and std::uniform_int_distribution.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::Mt19937_64;
using engine::SeededRandom;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Mt19937_64, GivesTheStandardGeneratorsNumbersForEverySeed) {
  for (const std::uint64_t seed :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5489}, std::uint64_t{12345},
        std::uint64_t{0xffffffffffffffffu}, std::uint64_t{0x8000000000000000u}}) {
    Mt19937_64 ours(seed);
    std::mt19937_64 standard(seed);
    // Three refills of the state, and a reseed in the middle of one.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours(), standard()) << "seed " << seed << " #" << i;
    // 1000 draws end 64 words into the fourth block of 312 (3 x 312 = 936). The reseed must
    // therefore reset the position as well as the words, or draws would carry on from the middle
    // of the new state.
    ours.seed(seed + 7);
    standard.seed(seed + 7);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(ours(), standard()) << "reseeded " << seed << " #" << i;
  }
  Mt19937_64 byDefault;
  std::mt19937_64 standardDefault;
  EXPECT_EQ(byDefault(), standardDefault());
}

TEST(Multiply128, GivesBothHalvesOfTheProduct) {
#ifdef __SIZEOF_INT128__
  // __extension__ keeps pedantic builds from warning about a type that is not in ISO C++.
  __extension__ using U128 = unsigned __int128;
  // Values around the 32-bit split and the ends of the 64-bit range, where a carry between partial
  // products is easiest to lose. The largest value squared, for one, has a high half of
  // 0xfffffffffffffffe and a low half of 1.
  const std::vector<std::uint64_t> values = {0,
                                             1,
                                             2,
                                             0xffffffffu,
                                             0x100000000u,
                                             0x100000001u,
                                             1430,
                                             (1u << 24) + 1,
                                             0x7fffffffffffffffu,
                                             0x8000000000000000u,
                                             0xfffffffffffffffeu,
                                             0xffffffffffffffffu,
                                             0x123456789abcdef0u};
  std::mt19937_64 more(99);
  std::vector<std::uint64_t> all = values;
  for (int i = 0; i < 200; ++i) all.push_back(more());
  // Each of the 213 values is multiplied by all of them, so every pair is tried in both orders.
  for (const std::uint64_t x : all) {
    for (const std::uint64_t y : all) {
      const U128 wide = static_cast<U128>(x) * y;
      const engine::detail::Product128 p = engine::detail::multiply128(x, y);
      ASSERT_EQ(p.high, static_cast<std::uint64_t>(wide >> 64)) << x << " * " << y;
      ASSERT_EQ(p.low, static_cast<std::uint64_t>(wide)) << x << " * " << y;
    }
  }
#else
  GTEST_SKIP() << "no 128-bit integers to compare with";
#endif
}

#ifdef __GLIBCXX__
// The ranges the game asks for and the edges of the mapping: one value, the weighted letter
// tables, powers of two, negative bounds, the whole int32 range.
struct RangeCase {
  // The range is half open: b itself is not drawn, so {1, 6} gives 1 to 5.
  std::int32_t a, b;
};
// {kMin, kMax} holds 2^32 - 1 values, more than a signed 32-bit difference can express, and {-100,
// -99} holds just one.
const RangeCase kRanges[] = {
    {0, 1},    {0, 2},    {0, 3},       {0, 10},     {0, 26},          {0, 906},
    {0, 1430}, {1, 6},    {-5, 5},      {-100, -99}, {0, 1 << 16},     {0, (1 << 30) + 1},
    {0, kMax}, {kMin, 0}, {kMin, kMax}, {-1, kMax},  {kMin + 1, kMax}, {7, 1000003},
};

TEST(SeededRandom, RangeIsTheStandardDistributionOverManySeeds) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    for (const RangeCase& r : kRanges) {
      // Both generators start afresh for each range, so a mismatch is down to that range and not
      // to draws made for an earlier one.
      SeededRandom ours(seed);
      std::mt19937_64 standard(seed);
      // The standard distribution includes its upper bound, hence b - 1.
      std::uniform_int_distribution<std::int32_t> dist(r.a, r.b - 1);
      for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ours.range(r.a, r.b), dist(standard))
            << "seed " << seed << " [" << r.a << ", " << r.b << ") #" << i;
    }
  }
}

TEST(SeededRandom, FractionIsTheStandardDistributionOverManySeeds) {
  constexpr std::uint64_t kSteps = 1u << 24;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    SeededRandom ours(seed);
    std::mt19937_64 standard(seed);
    // Both bounds are included, so there are 2^24 + 1 steps and 1.0f itself can come out. Each
    // quotient fits a float exactly; step 8388608, for example, gives 0.5.
    std::uniform_int_distribution<std::uint64_t> dist(0, kSteps);
    for (int i = 0; i < 500; ++i) {
      const auto expected =
          static_cast<float>(static_cast<double>(dist(standard)) / static_cast<double>(kSteps));
      ASSERT_EQ(ours.fraction(), expected) << "seed " << seed << " #" << i;
    }
  }
}

TEST(SeededRandom, MixedDrawsFollowTheStandardStream) {
  // Ranges and fractions interleaved as a game draws them, the ranges picked at random.
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    SeededRandom ours(seed);
    std::mt19937_64 standard(seed);
    // The choices come from a generator of their own, so making them uses up no words of the two
    // streams being compared.
    std::mt19937 picker(static_cast<std::uint32_t>(seed));
    for (int i = 0; i < 2000; ++i) {
      if (picker() % 4 == 0) {
        std::uniform_int_distribution<std::uint64_t> dist(0, 1u << 24);
        const double step = static_cast<double>(dist(standard));
        ASSERT_EQ(ours.fraction(), static_cast<float>(step / (1u << 24)));
        continue;
      }
      // Dividing by 1 to 1000 varies the size of the lower bound. The two picker calls may run in
      // either order, but both sides are given the same a, so the comparison holds either way.
      const auto a =
          static_cast<std::int32_t>(picker()) / (1 + static_cast<std::int32_t>(picker() % 1000));
      const auto span = static_cast<std::int64_t>(picker() % 100000) + 1;
      // Added in 64 bits and then capped: with a = kMax - 10 and a span of 100 the sum would
      // overflow 32 bits, and b becomes kMax instead.
      const auto b = static_cast<std::int32_t>(std::min<std::int64_t>(a + span, kMax));
      // Happens when a is already kMax. The standard distribution requires its lower bound not to
      // exceed its upper one, so such a range cannot be compared.
      if (b <= a) continue;
      std::uniform_int_distribution<std::int32_t> dist(a, b - 1);
      ASSERT_EQ(ours.range(a, b), dist(standard))
          << "seed " << seed << " [" << a << ", " << b << ")";
    }
  }
}

TEST(UniformBelow, RejectsLikeTheStandardDistributionForWideCounts) {
  // Counts above 2^63 reject nearly half of the words: the redraw loop is what is tested.
  const std::uint64_t counts[] = {0x8000000000000001u, 0xc000000000000000u, 0xfffffffffffffffeu,
                                  0xffffffffffffffffu, 0x5555555555555556u, 3};
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    for (const std::uint64_t count : counts) {
      Mt19937_64 ours(seed);
      std::mt19937_64 standard(seed);
      // The inclusive form of "below count": a count of 3 gives 0, 1 or 2.
      std::uniform_int_distribution<std::uint64_t> dist(0, count - 1);
      for (int i = 0; i < 200; ++i) ASSERT_EQ(engine::uniformBelow(ours, count), dist(standard));
      // The same number of words was used.
      ASSERT_EQ(ours(), standard());
    }
  }
}

TEST(Mt19937_64, StateIsTheTextLibstdcxxWrites) {
  // A block is 312 words, so 311, 312 and 313 draws stop just before its end, at its end and just
  // after the refill, where the saved position is easiest to get wrong.
  for (const int drawn : {0, 1, 311, 312, 313, 1000}) {
    Mt19937_64 ours(42);
    std::mt19937_64 standard(42);
    for (int i = 0; i < drawn; ++i) {
      ours();
      standard();
    }
    std::ostringstream text;
    text << standard;
    EXPECT_EQ(ours.state(), text.str()) << drawn << " drawn";
    // And a text the standard library wrote restores to the same stream.
    Mt19937_64 restored(7);
    ASSERT_TRUE(restored.restore(text.str()));
    // From any position 700 draws cross at least two refills, so a wrongly restored word would
    // show even if it was not among the next to be drawn.
    for (int i = 0; i < 700; ++i) ASSERT_EQ(restored(), standard()) << drawn << " drawn, #" << i;
  }
}
#endif  // __GLIBCXX__

TEST(SeededRandom, EmptyRangeGivesItsLowerBoundAndDrawsNothing) {
  SeededRandom used(3), untouched(3);
  EXPECT_EQ(used.range(5, 5), 5);
  EXPECT_EQ(used.range(9, -4), 9);
  // The state text includes the position, so even a single word drawn would make the two differ.
  EXPECT_EQ(used.state(), untouched.state());
}

TEST(Mt19937_64, RestoresItsOwnStateAnywhereInTheStream) {
  Mt19937_64 original(2024);
  for (int step = 0; step < 5; ++step) {
    const std::string saved = original.state();
    Mt19937_64 copy(1);
    ASSERT_TRUE(copy.restore(saved));
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.state(), saved);
    // These draws move the original on too, so the states are saved after 0, 150, 300, 450 and 600
    // words, on both sides of the refill that follows word 312.
    for (int i = 0; i < 150; ++i) ASSERT_EQ(copy(), original());
  }
}

TEST(Mt19937_64, RefusesTextsThatAreNoStateAndKeepsItsOwn) {
  const std::string good = Mt19937_64(5).state();
  // The position is the last number in the text, so cutting at the last space leaves the words
  // alone.
  const std::string words = good.substr(0, good.rfind(' '));  // the 312 words alone
  struct Case {
    const char* what;
    std::string text;
  };
  // The overflow case puts 2^64 in place of the first word instead of adding a number, so the
  // count stays right and only the size of the word can cause the refusal. A position of 312 is
  // still valid, as it means the block is used up, which makes 313 the first one past the end.
  const Case cases[] = {
      {"empty", ""},
      {"only spaces", "   "},
      {"the words without their position", words},
      {"one number too many", good + " 0"},
      {"a position past the end", words + " 313"},
      {"a negative position", words + " -1"},
      {"a word past 64 bits", "18446744073709551616 " + good.substr(good.find(' ') + 1)},
      {"a sign", "+" + good},
      {"a comma between numbers", words + ",0"},
      {"a letter after the position", good + "x"},
      {"a fraction", good + ".5"},
  };
  for (const Case& c : cases) {
    Mt19937_64 generator(77);
    // Compared after the refusal, to show that a text which fails only at its end has not already
    // overwritten part of the state.
    const Mt19937_64 before = generator;
    EXPECT_FALSE(generator.restore(c.text)) << c.what;
    EXPECT_EQ(generator, before) << c.what;
  }
  // White space of any kind around and between the numbers is read.
  std::string spaced = "\n" + good + "\t\n";
  for (char& ch : spaced)
    if (ch == ' ') ch = '\t';
  Mt19937_64 generator(1);
  EXPECT_TRUE(generator.restore(spaced));
  EXPECT_EQ(generator, Mt19937_64(5));
}

}  // namespace
