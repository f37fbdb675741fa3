#pragma once

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class World;

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom left
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// The UI's layout and pointer events: enter/exit/down/up bindings and button clicks.
class Ui {
 public:
  explicit Ui(World& world) : world_(world) {}

  // Step 4 of the frame, before the per-frame steps.
  void update();

  // The element's rectangle on screen (its Rect within its parents, under its canvas).
  ScreenRect screenRect(const class Object& object) const;
  // The top-most active UI element under a screen point that catches the pointer, if any.
  class Object* hit(Vec2 screenPoint) const;
  // Whether the pointer is over a UI element that catches it.
  bool pointerOverUi() const { return hovered_.id() != 0 && hovered_.get() != nullptr; }

  // Presses a button as a click would, honouring its interactable flag. Returns whether its
  // bindings ran.
  bool click(class Object& buttonObject);

 private:
  World& world_;
  Ref hovered_;
  Ref pressed_;
};

}  // namespace engine
