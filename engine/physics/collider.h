#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A sphere or a box around `center`, a point in the object's own space (so it turns and
// scales with the object). The radius scales by the largest component of the object's
// scale, the box size by each component; a box stays aligned with the world axes whatever
// the object's rotation. A trigger reports entries and does not push back. One collider per
// object takes part: the first.
class Collider : public Cloneable<Collider, Component> {
 public:
  static constexpr std::string_view kTypeName = "Collider";

  // The words a scene file may give the shape.
  static constexpr std::string_view kShapes[] = {"sphere", "box"};

  std::string shape = "sphere";  // "sphere" or "box"
  float radius = 0.5f;
  Vec3 size{1, 1, 1};
  Vec3 center{};
  bool isTrigger = false;

  bool isBox() const { return shape == "box"; }

  void reflect(Reflector& r) override {
    r.choice("shape", shape, kShapes);
    r.field("radius", radius);
    r.field("size", size);
    r.field("center", center);
    r.field("isTrigger", isTrigger);
  }
};

}  // namespace engine
