#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace game {

// A scene's music: while its object is active the engine's music (engine::Audio::setMusic) is
// `track` at `volume`, or `playTrack` while the slicing field is in play
// (MachinePop::playNow == 1) when the scene names one. It is followed every frame, so the
// field's loop starts as play starts and the menu's comes back once the run has ended. A scene
// with the same track as the one before keeps the loop going through the load; leaving a
// scene stops its music (a scene without a Soundtrack is silent).
//
// The volume is the loop's own; the player's volume and mute are over it in the front end.
class Soundtrack : public engine::Cloneable<Soundtrack> {
 public:
  static constexpr std::string_view kTypeName = "Soundtrack";

  std::string track = "music_menu";
  std::string playTrack;  // none: `track` plays in play too
  float volume = 0.5f;

  // The loop this scene plays now.
  const std::string& current() const;

  void onEnable() override;
  void onUpdate() override;
  void onDisable() override;

  void reflect(engine::Reflector& r) override;

 private:
  void follow();
};

}  // namespace game
