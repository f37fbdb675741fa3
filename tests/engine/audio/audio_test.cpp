/*
 * Plays several times more sounds than the audio record keeps, and checks that the record stays
 * bounded while the current frame's list stays complete.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Audio, ALongSessionKeepsTheLatestSoundsAndEveryFramesOwn) {
  engine::Audio audio;
  // The 3 sounds expected in the last frame rely on kKeptSounds being a multiple of 4, which puts
  // the last beginFrame at total - 3.
  const std::size_t total = 5 * engine::Audio::kKeptSounds + 3;
  for (std::size_t i = 0; i < total; ++i) {
    if (i % 4 == 0) audio.beginFrame();
    audio.playAt("clip" + std::to_string(i), {}, 1);
  }
  EXPECT_GE(audio.history().size(), engine::Audio::kKeptSounds);
  EXPECT_LE(audio.history().size(), 2 * engine::Audio::kKeptSounds);
  const std::size_t first = total - audio.history().size();
  for (std::size_t i = 0; i < audio.history().size(); ++i)
    ASSERT_EQ(audio.history()[i].clip, "clip" + std::to_string(first + i));
  // The frame's own list is whole whatever the record dropped.
  ASSERT_EQ(audio.thisFrame().size(), 3u);
  EXPECT_EQ(audio.thisFrame().back().clip, "clip" + std::to_string(total - 1));
}

}  // namespace
