#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// The catch box: an object tagged "letter" that falls into its trigger becomes its child,
// is retagged "burning", stops falling and is held at the box's position, while the box
// hides its own look, removes its first child of its own and plays a sound.
class box : public engine::Cloneable<box> {
 public:
  static constexpr std::string_view kTypeName = "box";

  std::int32_t monkey = 0;
  engine::Ref plant;
  std::string tSound;

  void onTriggerEnter(engine::Collider& other) override;
  void onUpdate() override;
  void onLoad() override {}

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
