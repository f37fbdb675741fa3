#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A UI button: a press and release over it, while it is interactable, calls its bindings in
// order. A button that is not interactable does nothing.
class Button : public Cloneable<Button, Component> {
 public:
  static constexpr std::string_view kTypeName = "Button";

  bool interactable = true;
  std::vector<Binding> onClick;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  void reflect(Reflector& r) override {
    r.field("interactable", interactable);
    r.field("onClick", onClick);
    r.field("normalColor", normalColor);
    r.field("pressedColor", pressedColor);
    r.field("disabledColor", disabledColor);
  }
};

// Bindings for the pointer entering, leaving, pressing and releasing a UI element.
class UiEvents : public Cloneable<UiEvents, Component> {
 public:
  static constexpr std::string_view kTypeName = "UiEvents";

  std::vector<Binding> pointerEnter;
  std::vector<Binding> pointerExit;
  std::vector<Binding> pointerDown;
  std::vector<Binding> pointerUp;

  void reflect(Reflector& r) override {
    r.field("pointerEnter", pointerEnter);
    r.field("pointerExit", pointerExit);
    r.field("pointerDown", pointerDown);
    r.field("pointerUp", pointerUp);
  }
};

}  // namespace engine
