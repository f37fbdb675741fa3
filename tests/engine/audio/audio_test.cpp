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

// The music is a state, not an event: it stays across frames until set again or stopped, and
// setting the same loop again changes only its volume.
TEST(Audio, TheMusicStaysAsSetAcrossFrames) {
  engine::Audio audio;
  EXPECT_EQ(audio.music(), engine::Music{});
  EXPECT_TRUE(audio.music().clip.empty()) << "silent until a scene asks for a loop";
  audio.setMusic("music_menu", 0.5f);
  audio.frameStep(engine::FrameStep::kStart);
  EXPECT_EQ(audio.music(), (engine::Music{"music_menu", 0.5f}));
  audio.setMusic("music_menu", 0.25f);
  EXPECT_EQ(audio.music(), (engine::Music{"music_menu", 0.25f}));
  audio.setMusic("music_play", 0.5f);
  EXPECT_EQ(audio.music().clip, "music_play");
  audio.stopMusic();
  EXPECT_TRUE(audio.music().clip.empty());
  EXPECT_TRUE(audio.thisFrame().empty()) << "the music is no sound of the frame";
}

}  // namespace
