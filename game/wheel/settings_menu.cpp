/*
 * Applies each settings operation to the store and keeps the labels in step with it. An operation
 * runs change(), which reads the settings, alters one part and writes them back, and then calls
 * show(). That reads the store again instead of taking the new values from the operation, so a
 * change made elsewhere reaches the labels by the same path. shown_ holds the settings last put on
 * the labels and spares rewriting them on frames where nothing changed.
 */
#include "game/wheel/settings_menu.h"

#include <algorithm>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/state/player_settings.h"

namespace game {

namespace {

// Reads the settings afresh each time, so a field that f leaves alone is written back with the
// store's current value, not one remembered by the menu.
template <class Change>
void change(engine::Store& store, Change&& f) {
  PlayerSettings settings = PlayerSettings::read(store);
  f(settings);
  settings.write(store);
}

void setLabel(const engine::Ref& label, std::string text) {
  label->require<engine::Text>().setText(std::move(text));
}

}  // namespace

void SettingsMenu::volumeDown() {
  change(world().store(),
         [](PlayerSettings& s) { s.volume = std::max(0, s.volume - PlayerSettings::kVolumeStep); });
  show();
}

void SettingsMenu::volumeUp() {
  change(world().store(), [](PlayerSettings& s) {
    // The clamp lets a volume off the step grid still reach the end: with steps of ten, 95 goes to
    // 100, not 105.
    s.volume = std::min(100, s.volume + PlayerSettings::kVolumeStep);
    // Turning the sound up is asking to hear it.
    s.muted = false;
  });
  show();
}

void SettingsMenu::toggleMute() {
  change(world().store(), [](PlayerSettings& s) { s.muted = !s.muted; });
  show();
}

void SettingsMenu::toggleFullScreen() {
  change(world().store(), [](PlayerSettings& s) { s.fullScreen = !s.fullScreen; });
  show();
}

void SettingsMenu::nextLetterSize() {
  change(world().store(), [](PlayerSettings& s) {
    // The remainder wraps the last size to the first: with three sizes, 2 gives 3 % 3 = 0.
    s.letterSize = (s.letterSize + 1) % PlayerSettings::kLetterSizes;
  });
  show();
}

void SettingsMenu::show() {
  const PlayerSettings s = PlayerSettings::read(world().store());
  // shown_ starts empty, and an empty optional equals no settings, so the first call always fills
  // the labels.
  if (shown_ == s) return;
  shown_ = s;
  setLabel(volumeLabel, "VOLUME " + std::to_string(s.volume) + "%");
  setLabel(muteLabel, s.muted ? "SOUND: OFF" : "SOUND: ON");
  setLabel(fullScreenLabel, s.fullScreen ? "FULL SCREEN: ON" : "FULL SCREEN: OFF");
  setLabel(letterSizeLabel,
           "LETTERS: " + std::string(PlayerSettings::letterSizeName(s.letterSize)));
  letterSample->require<engine::Image>().texture =
      "letter_A" + std::string(PlayerSettings::letterTextureSuffix(s.letterSize));
}

void SettingsMenu::reflect(engine::Reflector& r) {
  r.field("volumeLabel", volumeLabel);
  r.field("muteLabel", muteLabel);
  r.field("fullScreenLabel", fullScreenLabel);
  r.field("letterSizeLabel", letterSizeLabel);
  r.field("letterSample", letterSample);
  r.operation("volumeDown", [this] { volumeDown(); });
  r.operation("volumeUp", [this] { volumeUp(); });
  r.operation("toggleMute", [this] { toggleMute(); });
  r.operation("toggleFullScreen", [this] { toggleFullScreen(); });
  r.operation("nextLetterSize", [this] { nextLetterSize(); });
}

}  // namespace game
