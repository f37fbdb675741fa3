/*
 * Checks the synthesized sound clips for length, loudness, silent ends, relative pitch and
 * repeatability, and that bad input gives no samples. Clips come as float samples from
 * game::synthesize, and pitch is estimated by counting sign changes.
 */
#include "game/art/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kRate = 44100;

// Sign changes per second: a rough pitch that tells a buzz from a chime.
double crossingsPerSecond(const std::vector<float>& s) {
  int n = 0;
  // Zero counts as positive, so silence adds nothing. A pure tone changes sign twice a cycle, so
  // 440 Hz gives about 880.
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  // The clip must not be empty: nought over nought would give NaN.
  return n * static_cast<double>(kRate) / static_cast<double>(s.size());
}

TEST(SynthTest, EveryClipIsShortAudibleAndStartsAndEndsSilent) {
  for (const std::string& name : game::clipNames()) {
    const std::vector<float> s = game::synthesize(name, kRate);
    const double seconds = static_cast<double>(s.size()) / kRate;
    // At 44100 samples a second the limits are 4410 and 26460 samples.
    EXPECT_GE(seconds, 0.1) << name;
    EXPECT_LE(seconds, 0.6) << name;
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.3f) << name;
    EXPECT_LE(peak, 0.8f) << name << ": room left for several at once";
    EXPECT_LT(std::abs(s.front()), 0.01f) << name << ": no click at the start";
    EXPECT_LT(std::abs(s.back()), 0.01f) << name << ": no click at the end";
  }
}

TEST(SynthTest, ClipsDifferInPitchAsTheirNamesSay) {
  std::map<std::string, double> pitch;
  for (const std::string& name : game::clipNames())
    pitch[name] = crossingsPerSecond(game::synthesize(name, kRate));
  // These limits are crossings, not hertz: for a pure tone 400 means about 200 Hz and 1500 about
  // 750 Hz.
  EXPECT_LT(pitch["catch"], 400) << "a thud is low";
  EXPECT_LT(pitch["wrong"], 1000) << "a buzz is low";
  EXPECT_GT(pitch["right"], 1500) << "a chime is bright";
  EXPECT_GT(pitch["coin"], pitch["right"]) << "a ding is higher still";
  EXPECT_GT(pitch["cut"], pitch["wrong"]) << "a swish is airy";
}

TEST(SynthTest, SameNameAndRateGiveTheSameSamples) {
  // Exact equality, so any noise in a clip has to run the same way on each call.
  EXPECT_EQ(game::synthesize("cut", kRate), game::synthesize("cut", kRate));
  EXPECT_EQ(game::synthesize("coin", 22050).size() * 2, game::synthesize("coin", 44100).size());
}

TEST(SynthTest, UnknownNamesAndBadRatesGiveNothing) {
  EXPECT_TRUE(game::synthesize("boom", kRate).empty());
  EXPECT_TRUE(game::synthesize("", kRate).empty());
  EXPECT_TRUE(game::synthesize("right", 0).empty());
}

}  // namespace
