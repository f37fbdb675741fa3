/*
 * Measures the synthesizer's output as plain sample vectors, with no audio device. Clips and music
 * loops come from separate functions and are held to opposite rules at their ends: a clip must
 * start and stop near silence, while a loop must be as full at its seam as elsewhere. Small
 * helpers turn samples into pitch, loudness and peak, and the tests compare these with fixed
 * bounds or between sounds. The loudness bounds meet at 0.3, with the loops at or below it and the
 * clips above.
 */
#include "game/art/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// crossingsPerSecond() and the onset count below divide by this rate, so they are right only for
// samples made at it.
constexpr int kRate = 44100;

// Sign changes per second: a rough pitch that tells a buzz from a chime.
double crossingsPerSecond(const std::vector<float>& s) {
  int n = 0;
  // Zero counts as positive, so a wave that touches zero from above and turns back adds nothing. A
  // steady tone crosses twice a cycle: 440 Hz reads as about 880, and a bound of 400 stands for a
  // tone near 200 Hz.
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n * static_cast<double>(kRate) / static_cast<double>(s.size());
}

TEST(SynthTest, EveryClipIsShortAudibleAndStartsAndEndsSilent) {
  for (const std::string& name : game::clipNames()) {
    const std::vector<float> s = game::synthesize(name, kRate);
    const double seconds = static_cast<double>(s.size()) / kRate;
    EXPECT_GE(seconds, 0.1) << name;
    EXPECT_LE(seconds, 0.6) << name;
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.3f) << name;
    EXPECT_LE(peak, 0.8f) << name << ": room left for several at once";
    // Silence comes before and after a clip, so a first or last sample far from zero would be a
    // sudden step, heard as a click.
    EXPECT_LT(std::abs(s.front()), 0.01f) << name << ": no click at the start";
    EXPECT_LT(std::abs(s.back()), 0.01f) << name << ": no click at the end";
  }
}

TEST(SynthTest, ClipsDifferInPitchAsTheirNamesSay) {
  std::map<std::string, double> pitch;
  for (const std::string& name : game::clipNames())
    pitch[name] = crossingsPerSecond(game::synthesize(name, kRate));
  EXPECT_LT(pitch["catch"], 400) << "a thud is low";
  EXPECT_LT(pitch["wrong"], 1000) << "a buzz is low";
  EXPECT_GT(pitch["right"], 1500) << "a chime is bright";
  EXPECT_GT(pitch["coin"], pitch["right"]) << "a ding is higher still";
  EXPECT_GT(pitch["cut"], pitch["wrong"]) << "a swish is airy";
}

// Any noise in a clip has to come out the same on every call, or the first comparison fails.
TEST(SynthTest, SameNameAndRateGiveTheSameSamples) {
  EXPECT_EQ(game::synthesize("cut", kRate), game::synthesize("cut", kRate));
  // Exact doubling holds only if the clip's length is a whole number of samples at 22050. A length
  // of 0.25 s would not do: 5512.5 samples cannot be half of 11025 once rounded.
  EXPECT_EQ(game::synthesize("coin", 22050).size() * 2, game::synthesize("coin", 44100).size());
}

// An empty vector is the one sign of failure, for an unknown name and for a zero or negative rate
// alike.
TEST(SynthTest, UnknownNamesAndBadRatesGiveNothing) {
  EXPECT_TRUE(game::synthesize("boom", kRate).empty());
  EXPECT_TRUE(game::synthesize("", kRate).empty());
  EXPECT_TRUE(game::synthesize("right", 0).empty());
  EXPECT_TRUE(game::synthesize("music_menu", kRate).empty()) << "a loop is not a clip";
  EXPECT_TRUE(game::synthesizeMusic("cut", kRate).empty()) << "nor a clip a loop";
  EXPECT_TRUE(game::synthesizeMusic("music_menu", 0).empty());
  EXPECT_TRUE(game::synthesizeMusic("music_menu", -44100).empty());
}

// The caller keeps from + count within the samples and count above zero; neither is checked here.
double rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
  double energy = 0;
  for (std::size_t i = from; i < from + count; ++i) energy += static_cast<double>(s[i]) * s[i];
  return std::sqrt(energy / static_cast<double>(count));
}

float peakOf(const std::vector<float>& s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST(SynthTest, EachLoopLastsAFewSecondsAtAnyRate) {
  // Order matters in this comparison too, so adding, renaming or reordering a loop means changing
  // this list.
  ASSERT_EQ(game::musicNames(), (std::vector<std::string>{"music_menu", "music_play"}));
  for (const std::string& name : game::musicNames()) {
    const std::vector<float> full = game::synthesizeMusic(name, kRate);
    const double seconds = static_cast<double>(full.size()) / kRate;
    EXPECT_GE(seconds, 4.0) << name << ": long enough not to nag";
    EXPECT_LE(seconds, 12.0) << name;
    // The same length in time at half the rate: the loop's bars do not depend on the device.
    const std::vector<float> half = game::synthesizeMusic(name, kRate / 2);
    // Rounding may cost the half-rate loop up to a sample, which doubling turns into two; hence
    // the tolerance.
    EXPECT_NEAR(static_cast<double>(half.size()) * 2, static_cast<double>(full.size()), 2.0)
        << name;
    for (float v : full) ASSERT_TRUE(std::isfinite(v)) << name;
  }
}

// Played over and over, the last sample runs into the first: the step across the seam is no
// larger than the loop's own steps between neighbours, and the music is as full at the seam as
// elsewhere (no fade to silence and back, which would be heard as a gap each time round).
TEST(SynthTest, LoopsRunOnAcrossTheirSeamWithoutAClickOrAGap) {
  for (const std::string& name : game::musicNames()) {
    const std::vector<float> s = game::synthesizeMusic(name, kRate);
    // More than a second of samples also keeps the subtraction of the window from the size,
    // further down, from wrapping below zero.
    ASSERT_GT(s.size(), static_cast<std::size_t>(kRate));
    float largestStep = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
      largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    // The loop is its own yardstick: if its neighbours differ by at most 0.05, a jump of 0.06 from
    // last sample to first fails.
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << name;
    const auto window = static_cast<std::size_t>(kRate / 20);  // 50 ms
    const double whole = rms(s, 0, s.size());
    // With a loudness of 0.08 over the whole loop, the last 2205 samples must come out above 0.02,
    // and so must the first.
    EXPECT_GT(rms(s, s.size() - window, window), 0.25 * whole) << name << ": the end is not silent";
    EXPECT_GT(rms(s, 0, window), 0.25 * whole) << name << ": nor the start";
  }
}

TEST(SynthTest, LoopsAreQuietUnderTheClipsButHeard) {
  float quietestClip = 1;
  for (const std::string& name : game::clipNames())
    quietestClip = std::min(quietestClip, peakOf(game::synthesize(name, kRate)));
  for (const std::string& name : game::musicNames()) {
    const std::vector<float> s = game::synthesizeMusic(name, kRate);
    const float peak = peakOf(s);
    EXPECT_LE(peak, 0.3f) << name;
    EXPECT_LT(peak, quietestClip) << name << ": the game's own sounds stand out over it";
    EXPECT_GT(rms(s, 0, s.size()), 0.02) << name << ": not silence";
  }
}

TEST(SynthTest, ALoopIsTheSameEveryTimeAndTheTwoDiffer) {
  for (const std::string& name : game::musicNames())
    EXPECT_EQ(game::synthesizeMusic(name, kRate), game::synthesizeMusic(name, kRate)) << name;
  EXPECT_NE(game::synthesizeMusic("music_menu", kRate), game::synthesizeMusic("music_play", kRate));
  // The field's loop is the livelier: more notes struck a second, read from its rises in
  // loudness between 10 ms windows.
  auto onsetsPerSecond = [](const std::vector<float>& s) {
    const auto window = static_cast<std::size_t>(kRate / 100);
    int onsets = 0;
    // Starting from the loop's last window treats it as a circle. Starting from zero would count a
    // note held across the seam as newly struck.
    double before = rms(s, s.size() - window, window);
    for (std::size_t at = 0; at + window <= s.size(); at += window) {
      const double now = rms(s, at, window);
      // A window counts when it is 30% louder than the one before, plus a small floor: after 0.05
      // it must pass 0.068, and after silence 0.003, so faint ripples are ignored. A held note
      // adds nothing once it stops rising.
      onsets += now > 1.3 * before + 0.003;
      before = now;
    }
    // Dividing by the loop's length makes the two comparable even if one lasts longer.
    return onsets * static_cast<double>(kRate) / static_cast<double>(s.size());
  };
  EXPECT_GT(onsetsPerSecond(game::synthesizeMusic("music_play", kRate)),
            onsetsPerSecond(game::synthesizeMusic("music_menu", kRate)));
}

}  // namespace
