#include "frontend/sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/frontend/frontend_fixture.h"

namespace {

using engine::SoundEvent;
using frontend::Sounds;

struct SoundsTest : ::testing::Test {
  engine::Log log;

  SoundsTest() {
    frontend_testing::useDummyDrivers();
    log.setEcho(false);
  }
  ~SoundsTest() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  int linesWith(const std::string& needle) const {
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(needle) != std::string::npos;
    return n;
  }
};

TEST_F(SoundsTest, EveryClipPlaysOnTheDummyDevice) {
  Sounds sounds(log, false);
  ASSERT_TRUE(sounds.audible()) << (log.lines().empty() ? "" : log.lines().back());
  std::vector<SoundEvent> all;
  for (const std::string& name : Sounds::clipNames()) all.push_back({name, 1.0f});
  EXPECT_EQ(sounds.play(all), 5);
  // Volumes out of range are taken to the nearest end, not refused.
  EXPECT_EQ(sounds.play({{"cut", 3.0f}, {"coin", -1.0f}, {"right", 0.5f, true, {1, 2, 3}}}), 3);
}

TEST_F(SoundsTest, AFrameOfManyCutsStillStartsEveryOne) {
  Sounds sounds(log, false);
  ASSERT_TRUE(sounds.audible());
  const std::vector<SoundEvent> burst(40, SoundEvent{"cut", 1.0f});
  EXPECT_EQ(sounds.play(burst), 40) << "the oldest gives way when every channel is busy";
}

TEST_F(SoundsTest, UnknownClipIsLoggedOnceAndSkipped) {
  Sounds sounds(log, false);
  EXPECT_EQ(sounds.play({{"explosion", 1.0f}, {"coin", 1.0f}}), 1);
  EXPECT_EQ(sounds.play({{"explosion", 1.0f}}), 0);
  EXPECT_EQ(linesWith("explosion"), 1);
}

TEST_F(SoundsTest, MutedPlaysNothingAndLeavesTheDeviceAlone) {
  Sounds sounds(log, true);
  EXPECT_FALSE(sounds.audible());
  EXPECT_EQ(sounds.play({{"coin", 1.0f}}), 0);
  EXPECT_EQ(linesWith("muted"), 1);
  EXPECT_EQ(linesWith("coin"), 0) << "a known clip is not a mistake while muted";
}

TEST_F(SoundsTest, MutingLaterSilencesAndUnmutingResumes) {
  Sounds sounds(log, false);
  sounds.setMuted(true);
  EXPECT_EQ(sounds.play({{"coin", 1.0f}}), 0);
  sounds.setMuted(false);
  EXPECT_EQ(sounds.play({{"coin", 1.0f}}), 1);
}

TEST_F(SoundsTest, NoAudioDeviceMeansSilenceAndOneLogLine) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  Sounds sounds(log, false);
  EXPECT_FALSE(sounds.audible());
  EXPECT_EQ(sounds.play({{"coin", 1.0f}, {"cut", 1.0f}}), 0);
  EXPECT_EQ(sounds.play({{"coin", 1.0f}}), 0);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines().front().find("silently"), std::string::npos);
}

}  // namespace
