#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A UI image: a coloured rectangle, textured when `texture` names one.
class Image : public Cloneable<Image, Component> {
 public:
  static constexpr std::string_view kTypeName = "Image";

  Color color{1, 1, 1, 1};
  std::string texture;
  // Whether the image catches the pointer (a cover over the field does).
  bool raycastTarget = true;

  void reflect(Reflector& r) override {
    r.field("color", color);
    r.field("texture", texture);
    r.field("raycastTarget", raycastTarget);
  }
};

}  // namespace engine
