/*
 * Feeds a follower one settings value per frame and checks which changes it hands back to be
 * applied. Each field of the result is empty when there is nothing to do, so an empty field
 * differs from one holding false. Command-line overrides and full-screen switches made elsewhere
 * alter what counts as a change.
 */
#include "frontend/output_follower.h"

#include <gtest/gtest.h>

namespace {

using frontend::OutputFollower;

engine::OutputSettings settings(float volume, bool muted, bool fullScreen) {
  return {volume, muted, fullScreen};
}

TEST(OutputFollowerTest, TheFirstFrameAppliesEverythingThenOnlyWhatChanged) {
  OutputFollower f({});
  OutputFollower::Changes c = f.next(settings(0.6f, false, true));
  EXPECT_EQ(c.fullScreen, true);
  EXPECT_EQ(c.volume, 0.6f);
  EXPECT_EQ(c.muted, false);

  c = f.next(settings(0.6f, false, true));
  // This asks whether a field holds a value, not what the value is: a muted field holding false
  // would fail here.
  EXPECT_FALSE(c.fullScreen || c.volume || c.muted) << "nothing changed";

  c = f.next(settings(0.5f, true, true));
  EXPECT_FALSE(c.fullScreen);
  EXPECT_EQ(c.volume, 0.5f);
  EXPECT_EQ(c.muted, true);

  c = f.next(settings(0.5f, true, false));
  EXPECT_EQ(c.fullScreen, false);
  EXPECT_FALSE(c.volume || c.muted);
}

TEST(OutputFollowerTest, TheCommandLineWinsUntilThePlayerChangesTheWindowSetting) {
  struct Case {
    const char* what;
    OutputFollower::Overrides overrides;
  };
  for (const Case& c : {Case{"--fullscreen", {.fullScreen = true}},
                        Case{"--fullscreen --mute", {.fullScreen = true, .mute = true}}}) {
    SCOPED_TRACE(c.what);
    OutputFollower f(c.overrides);
    // The first stored value, false, is only remembered under the override. The later true differs
    // from it and is reported, even though the window opened in full screen.
    OutputFollower::Changes ch = f.next(settings(1, false, false));
    EXPECT_FALSE(ch.fullScreen) << "the window opened in full screen stays so";
    ch = f.next(settings(1, false, false));
    EXPECT_FALSE(ch.fullScreen);
    ch = f.next(settings(1, false, true));
    EXPECT_EQ(ch.fullScreen, true) << "the player's change is applied";
    ch = f.next(settings(1, false, false));
    EXPECT_EQ(ch.fullScreen, false);
  }
  OutputFollower muted({.mute = true});
  for (const auto& s : {settings(1, false, false), settings(0.3f, false, false),
                        settings(0.3f, true, false), settings(0.3f, false, false)}) {
    const OutputFollower::Changes ch = muted.next(s);
    EXPECT_FALSE(ch.volume || ch.muted) << "--mute: the sound is never touched";
  }
}

TEST(OutputFollowerTest, FullScreenToggledByTheFrontEndIsNotAppliedAgain) {
  OutputFollower f({});
  // The first frame still reports its setting, here false, despite this call.
  f.fullScreenIs(true);  // before the first frame: nothing to remember yet
  EXPECT_EQ(f.next(settings(1, false, false)).fullScreen, false);
  // F11 went into full screen and the client writes the setting; the next frame sees it.
  f.fullScreenIs(true);
  EXPECT_FALSE(f.next(settings(1, false, true)).fullScreen);
  // Under --fullscreen, F11 out of it while the stored setting was already "window".
  OutputFollower g({.fullScreen = true});
  // This frame makes "window" the remembered value, so leaving full screen afterwards agrees with
  // the setting and nothing is reported.
  g.next(settings(1, false, false));
  g.fullScreenIs(false);
  EXPECT_FALSE(g.next(settings(1, false, false)).fullScreen);
}

}  // namespace
