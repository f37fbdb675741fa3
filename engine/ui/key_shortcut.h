#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/input/input.h"

namespace engine {

// Lets a key press a button: a button with a KeyShortcut is clicked when its key (one of
// Input::kKeyNames: "enter", "escape", "f11", "up", "down", "pageup", ...) is pressed while the
// button is active and interactable, as if the player had pressed and released the pointer over the
// middle of it. Like that press, the key does nothing while another element that catches the
// pointer lies over the button's middle, nor while a text field is being edited (that field
// takes every key but F11: see TextField). The UI keeps the objects that carry one (Ui), so a
// key press visits those and not every object.
class KeyShortcut : public Cloneable<KeyShortcut, Component> {
 public:
  static constexpr std::string_view kTypeName = "KeyShortcut";

  std::string key;

  void reflect(Reflector& r) override { r.choice("key", key, Input::kKeyNames); }
};

}  // namespace engine
