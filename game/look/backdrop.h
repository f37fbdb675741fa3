#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// The sky behind a scene: the `sky` quad (a renderer of the backdrop_sky picture) stretched
// over all the main camera sees, far behind the field, and a few shapes that rise slowly
// through it at depths of their own: `glows` (soft lights) and `letters` (faint tile outlines,
// each showing a new capital every time it comes round). They keep their renderers' colours
// as the scene gives them. The far ones are smaller and slower on screen than the near ones,
// which gives the field depth without moving the camera.
//
// Everything is placed anew each frame from the game clock alone (`place`): nothing carries
// from one frame to the next, and the only numbers drawn are the backdrop's own, hashed from
// `seed`, a shape's index and how many times it has come round, never the game's random
// numbers. The backdrop's objects carry no collider or body, so the rules never see them, and
// they lie beyond `nearDistance` of the camera, so the field (tiles, boxes, blade) and the UI
// are drawn over them. Sizes are fractions of the view's height at the nearest depth, so a
// scene's camera (field of view, distance) changes nothing of the look.
class Backdrop : public engine::Cloneable<Backdrop> {
 public:
  static constexpr std::string_view kTypeName = "Backdrop";

  engine::Ref sky;
  std::vector<engine::Ref> glows;
  std::vector<engine::Ref> letters;
  float skyDistance = 140;  // from the camera along its view, beyond every shape
  float nearDistance = 50;  // the nearest a shape comes
  float farDistance = 110;  // the farthest
  float rise = 1.1f;        // world units a second a letter rises; a glow rises at half that
  float glowSize = 0.5f;    // of the view's height at the nearest depth
  float letterSize = 0.12f;
  std::int32_t seed = 1;

  void onUpdate() override;
  // Puts the sky and every shape where they are at game time `seconds`.
  void place(double seconds);

  void reflect(engine::Reflector& r) override;

 private:
  std::vector<char> shown_;  // each letter's capital, so that its texture changes only then
};

}  // namespace game
