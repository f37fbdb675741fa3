#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace game {

// The blade: while the pointer is held, every frame it casts a ray from the main camera
// through the pointer and moves the blade object (`mouse`) to where the ray meets the
// surface tagged "screen". UI controls switch the following off and on.
class Cutter : public engine::Cloneable<Cutter> {
 public:
  static constexpr std::string_view kTypeName = "Cutter";

  // How far from the camera the blade's ray reaches.
  static constexpr float kReach = 20;

  engine::Ref mouse;
  std::vector<engine::RaycastHit> hits;
  engine::RaycastHit hit;
  engine::Ray ray;
  float check = 0;
  std::int32_t allowedToCut = 1;

  void onUpdate() override;
  virtual void POS();
  virtual void allowCutting();
  virtual void NoallowCutting();
  void onLoad() override {}

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
