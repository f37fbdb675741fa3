#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A sphere or a box (axis-aligned in world space, scaled by the object's scale) around the
// object's position plus `center`. A trigger reports entries and does not push back.
class Collider : public Cloneable<Collider, Component> {
 public:
  static constexpr std::string_view kTypeName = "Collider";

  std::string shape = "sphere";  // "sphere" or "box"
  float radius = 0.5f;
  Vec3 size{1, 1, 1};
  Vec3 center{};
  bool isTrigger = false;

  bool isBox() const { return shape == "box"; }

  void reflect(Reflector& r) override {
    r.field("shape", shape);
    r.field("radius", radius);
    r.field("size", size);
    r.field("center", center);
    r.field("isTrigger", isTrigger);
  }
};

}  // namespace engine
