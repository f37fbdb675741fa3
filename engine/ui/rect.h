#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A UI root, on a root object: its children are laid out in a reference resolution
// (portrait 1080 x 1920) scaled uniformly to fit the screen and centred on it. A higher
// sortOrder draws, and catches the pointer, on top of a lower one.
class Canvas : public Cloneable<Canvas, Component> {
 public:
  static constexpr std::string_view kTypeName = "Canvas";

  Vec2 referenceResolution{1080, 1920};
  std::int32_t sortOrder = 0;

  void reflect(Reflector& r) override {
    r.field("referenceResolution", referenceResolution);
    r.field("sortOrder", sortOrder);
  }
};

// A UI element's rectangle: anchors are fractions of the parent's rectangle, offsets are
// reference pixels added to the anchored corners (min = bottom left, max = top right).
class Rect : public Cloneable<Rect, Component> {
 public:
  static constexpr std::string_view kTypeName = "Rect";

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 offsetMin{-100, -50};
  Vec2 offsetMax{100, 50};
  // A backdrop's rect: each of its edges that lies on the canvas's edge reaches on to the
  // screen's, past the safe area (a phone's notch) and past the canvas's own width on a wide
  // screen. Only this element's own rect grows: its children keep to the canvas.
  bool bleed = false;

  void reflect(Reflector& r) override {
    r.field("anchorMin", anchorMin);
    r.field("anchorMax", anchorMax);
    r.field("offsetMin", offsetMin);
    r.field("offsetMax", offsetMax);
    r.field("bleed", bleed);
  }
};

}  // namespace engine
