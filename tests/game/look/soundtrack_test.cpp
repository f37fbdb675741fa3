/*
 * Builds a music object by hand in a test world and reads back which clip and volume the audio
 * system holds as the play flag changes. That flag is static and outlives a test, so the fixture
 * resets process-wide state before and after each one.
 */
#include "game/look/soundtrack.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "game/field/machine_pop.h"
#include "game/register.h"
#include "tests/support/test_world.h"

namespace {

struct SoundtrackTest : ::testing::Test {
  testing_support::TestWorld t;
  SoundtrackTest() { game::resetProcessWideState(); }
  ~SoundtrackTest() override { game::resetProcessWideState(); }

  game::Soundtrack& make(std::string track, std::string playTrack) {
    engine::Object& o = t.w().createObject("Music");
    // The tracks and volume are filled in before awaken, so the object already has them when it
    // first wakes and the menu loop can be expected without running a frame.
    auto& s = o.add<game::Soundtrack>();
    s.track = std::move(track);
    s.playTrack = std::move(playTrack);
    s.volume = 0.4f;
    t.w().awaken(o);
    return s;
  }
  const engine::Music& music() { return t.w().audio().music(); }
};

// The loop follows play as it starts and ends, frame by frame; a scene without a play loop
// keeps its own loop whatever play says.
TEST_F(SoundtrackTest, FollowsPlayWhereTheSceneHasAPlayLoop) {
  struct Case {
    const char* playTrack;
    std::int32_t playNow;
    const char* heard;
  };
  for (const Case& c : {Case{"music_play", 0, "music_menu"}, Case{"music_play", 1, "music_play"},
                        Case{"", 1, "music_menu"}, Case{"", 0, "music_menu"}}) {
    SCOPED_TRACE(std::string(c.playTrack) + " " + std::to_string(c.playNow));
    game::MachinePop::playNow = 0;
    game::Soundtrack& s = make("music_menu", c.playTrack);
    EXPECT_EQ(music(), (engine::Music{"music_menu", 0.4f})) << "from its first frame";
    game::MachinePop::playNow = c.playNow;
    t.frame();
    EXPECT_EQ(music().clip, c.heard);
    EXPECT_EQ(music().volume, 0.4f);
    // Each case makes its own music object, so the old one is destroyed and a frame run before the
    // next case starts.
    t.w().destroy(s.object());
    t.frame();
    EXPECT_TRUE(music().clip.empty()) << "gone with its object";
  }
}

}  // namespace
