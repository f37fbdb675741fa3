#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/state/player_settings.h"

namespace game {

// The settings screen ("Settings"): the sound's volume in steps of ten (- and +, or the minus
// and plus keys), mute (M), full screen (F11 does the same from anywhere), and the size of the
// letters on the flying tiles (L goes round normal, large, larger). Each operation writes the
// store at once (PlayerSettings), and the front end applies the sound and the window from
// there; the tiles launched from then on show the new size. The store is read every frame and
// the labels rewritten when it changed, so F11 pressed on this screen shows too.
class SettingsMenu : public engine::Cloneable<SettingsMenu> {
 public:
  static constexpr std::string_view kTypeName = "SettingsMenu";

  // The labels the screen shows the settings on, and the sample tile (an Image) that shows
  // the letter size.
  engine::Ref volumeLabel;
  engine::Ref muteLabel;
  engine::Ref fullScreenLabel;
  engine::Ref letterSizeLabel;
  engine::Ref letterSample;

  virtual void volumeDown();
  virtual void volumeUp();
  virtual void toggleMute();
  virtual void toggleFullScreen();
  // Normal, large, larger, then normal again.
  virtual void nextLetterSize();

  void onStart() override { show(); }
  void onUpdate() override { show(); }

  void reflect(engine::Reflector& r) override;

 private:
  // Writes the labels and the sample when the settings differ from what they show.
  void show();

  std::optional<PlayerSettings> shown_;
};

}  // namespace game
