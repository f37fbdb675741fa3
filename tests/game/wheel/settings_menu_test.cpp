/*
 * Drives the settings scene and the field scene through clicks, key presses, focus changes and
 * direct store writes, then checks what was saved against what is on screen. The settings cases
 * begin with their scene already loaded, whereas the field cases prepare the store or the play
 * flag first and call load() themselves. A frame is run after input and before labels are read,
 * since the screen catches up with the store in a frame.
 */
#include "game/wheel/settings_menu.h"

#include <gtest/gtest.h>

#include "engine/physics/body.h"
#include "engine/render/renderer.h"
#include "engine/ui/image.h"
#include "game/state/keys.h"
#include "game/state/player_settings.h"
#include "tests/game/field/field_fixture.h"

namespace {

using field_test::FieldTest;
using game::PlayerSettings;
namespace keys = game::keys;

struct SettingsMenuTest : FieldTest {
  SettingsMenuTest() { load("Settings"); }
  // Reads the store afresh on each call, so a check sees what was saved and not a copy taken
  // earlier.
  PlayerSettings settings() { return PlayerSettings::read(t.store); }
  // Each key gets a frame of its own, so two Minus presses in a row count as two steps, 100 to 80.
  void press(engine::Input::Key key) {
    t.w().input().keyPressed(key);
    t.frame();
  }
};

TEST_F(SettingsMenuTest, ANewPlayerSeesFullSoundAWindowAndNormalLetters) {
  EXPECT_EQ(label("Canvas/Volume"), "VOLUME 100%");
  EXPECT_EQ(label("Canvas/MuteButton/Label"), "SOUND: ON");
  EXPECT_EQ(label("Canvas/FullScreenButton/Label"), "FULL SCREEN: OFF");
  EXPECT_EQ(label("Canvas/LetterSizeButton/Label"), "LETTERS: NORMAL");
  EXPECT_EQ(obj("Canvas/LetterSample").require<engine::Image>().texture, "letter_A");
}

TEST_F(SettingsMenuTest, EachButtonChangesItsSettingInTheStoreAndOnTheScreen) {
  ASSERT_TRUE(click("Canvas/VolumeDown"));
  t.frame();
  EXPECT_EQ(settings().volume, 90);
  EXPECT_EQ(label("Canvas/Volume"), "VOLUME 90%");
  // The volume is 90 here, so nine clicks reach 0 and the last three must not take it lower.
  for (int i = 0; i < 12; ++i) click("Canvas/VolumeDown");
  t.frame();
  EXPECT_EQ(settings().volume, 0) << "stops at silence";
  // The store keeps how far the sound is below full, so silence is saved as 100.
  EXPECT_EQ(t.store.getInt(keys::kSoundQuieterBy), 100);
  // One step up from 0 must give 10; clicks counted below zero would show up here as a lower
  // figure.
  click("Canvas/VolumeUp");
  t.frame();
  EXPECT_EQ(label("Canvas/Volume"), "VOLUME 10%");

  click("Canvas/MuteButton");
  t.frame();
  EXPECT_TRUE(settings().muted);
  EXPECT_EQ(label("Canvas/MuteButton/Label"), "SOUND: OFF");
  // The volume was 10 when muted, so this single click has to clear the mute and also move on to
  // 20.
  click("Canvas/VolumeUp");
  t.frame();
  EXPECT_FALSE(settings().muted) << "turning the sound up is asking to hear it";
  EXPECT_EQ(settings().volume, 20);

  click("Canvas/FullScreenButton");
  t.frame();
  EXPECT_TRUE(settings().fullScreen);
  EXPECT_EQ(label("Canvas/FullScreenButton/Label"), "FULL SCREEN: ON");

  const char* names[] = {"LETTERS: LARGE", "LETTERS: LARGER", "LETTERS: NORMAL"};
  const char* samples[] = {"letter_A_large", "letter_A_larger", "letter_A"};
  // Three clicks go once round the sizes: the store reads 1, 2, then (2 + 1) % 3 = 0. The arrays
  // therefore start at the size after normal.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    click("Canvas/LetterSizeButton");
    t.frame();
    EXPECT_EQ(settings().letterSize, (i + 1) % 3);
    EXPECT_EQ(label("Canvas/LetterSizeButton/Label"), names[i]);
    EXPECT_EQ(obj("Canvas/LetterSample").require<engine::Image>().texture, samples[i]);
  }
  // The menu's volume is 20 by now, so a 0 here shows that its clicks were saved under another
  // key.
  EXPECT_EQ(t.store.getInt(keys::kVolume), 0) << "the rules' volume key is left alone";
}

TEST_F(SettingsMenuTest, TheKeysDoWhatTheButtonsDo) {
  press(engine::Input::Key::Minus);
  press(engine::Input::Key::Minus);
  EXPECT_EQ(settings().volume, 80);
  press(engine::Input::Key::Plus);
  EXPECT_EQ(settings().volume, 90);
  press(engine::Input::Key::M);
  EXPECT_TRUE(settings().muted);
  press(engine::Input::Key::M);
  EXPECT_FALSE(settings().muted);
  press(engine::Input::Key::L);
  EXPECT_EQ(settings().letterSize, 1);
  EXPECT_EQ(label("Canvas/LetterSizeButton/Label"), "LETTERS: LARGE");
}

TEST_F(SettingsMenuTest, TheScreenShowsAChangeMadeElsewhereInTheNextFrame) {
  // F11 writes the setting from outside the screen (the host, for the front end).
  PlayerSettings s = settings();
  s.fullScreen = true;
  s.write(t.store);
  // No input is sent, so the label changes only if the screen picks up the stored value by itself.
  t.frame();
  EXPECT_EQ(label("Canvas/FullScreenButton/Label"), "FULL SCREEN: ON");
}

TEST_F(FieldTest, TilesLaunchedAfterALetterSizeChangeShowTheSizedFace) {
  game::MachinePop::playNow = 1;
  for (const std::int32_t size : {0, 2}) {
    SCOPED_TRACE(size);
    t.store.setInt(keys::kLetterSize, size);
    load();
    t.runFor(3.05);
    const auto tiles = t.w().findAllWithTag("letter");
    // front() below needs at least one tile, so an empty result must end the test here.
    ASSERT_FALSE(tiles.empty());
    const std::string& texture = tiles.front()->require<engine::Renderer>().material.texture;
    EXPECT_TRUE(texture.starts_with("letter_")) << texture;
    EXPECT_EQ(texture.ends_with("_larger"), size == 2) << texture;
    // "_larger" contains "_large", so this one search rules out both suffixes at size 0 and finds
    // a match at size 2.
    EXPECT_EQ(texture.find("_large") == std::string::npos, size == 0) << texture;
  }
}

TEST_F(FieldTest, LosingTheFocusInPlayPausesUntilResume) {
  game::MachinePop::playNow = 1;
  load();
  t.frames(3);
  t.w().noticeFocus(false);
  t.frame();
  EXPECT_TRUE(obj("Canvas/PausePanel").activeSelf());
  EXPECT_EQ(t.w().time().timeScale(), 0.0f);
  t.w().noticeFocus(true);
  // Several frames are run so that a late resume would be noticed too.
  t.frames(5);
  EXPECT_TRUE(obj("Canvas/PausePanel").activeSelf()) << "coming back resumes nothing";
  EXPECT_EQ(t.w().time().timeScale(), 0.0f);
  // Looking away again while paused changes nothing.
  t.w().noticeFocus(false);
  t.frame();
  EXPECT_TRUE(obj("Canvas/PausePanel").activeSelf());
  // The focus is still lost at this point, so Resume must work without its return.
  ASSERT_TRUE(click("Canvas/PausePanel/ResumeButton"));
  t.frame();
  EXPECT_FALSE(obj("Canvas/PausePanel").activeSelf());
  EXPECT_EQ(t.w().time().timeScale(), 1.0f);
}

TEST_F(FieldTest, LosingTheFocusInTheMenuPausesNothing) {
  t.store.setInt(keys::kGuideSeen, 1);  // the menu, not the first-run guide
  load();
  ASSERT_TRUE(obj("Canvas/PlayMenu").activeSelf());
  t.w().noticeFocus(false);
  t.frame();
  EXPECT_FALSE(obj("Canvas/PausePanel").activeSelf());
  EXPECT_EQ(t.w().time().timeScale(), 1.0f);
}

}  // namespace
