#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A rigid body. Gravity pulls at (0, -9.81, 0); a kinematic body is moved only by code.
class Body : public Cloneable<Body, Component> {
 public:
  static constexpr std::string_view kTypeName = "Body";

  float mass = 1;
  bool useGravity = true;
  bool isKinematic = false;
  Vec3 velocity{};
  // How much of the approach speed a solid contact gives back.
  float bounciness = 0.2f;

  // An instantaneous push in world space: velocity changes by impulse / mass. A kinematic
  // body ignores it.
  void addImpulse(Vec3 impulse) {
    if (isKinematic || mass <= 0) return;
    velocity += impulse / mass;
  }

  void reflect(Reflector& r) override {
    r.field("mass", mass);
    r.field("useGravity", useGravity);
    r.field("isKinematic", isKinematic);
    r.field("velocity", velocity);
    r.field("bounciness", bounciness);
  }
};

}  // namespace engine
