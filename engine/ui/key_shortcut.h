#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/input/input.h"

namespace engine {

class World;

// Lets a key press a button: a button with a KeyShortcut is clicked when its key (one of
// Input::kKeyNames: "enter", "escape", "f11", "up", "down", "pageup", ...) is pressed while the
// button is active and interactable, as if the player had pressed and released the pointer over the
// middle of it. Like that press, the key does nothing while another element that catches the
// pointer lies over the button's middle, nor while a text field is being edited (that field
// takes every key but F11: see TextField).
class KeyShortcut : public Cloneable<KeyShortcut, Component> {
 public:
  static constexpr std::string_view kTypeName = "KeyShortcut";

  std::string key;

  void reflect(Reflector& r) override { r.choice("key", key, Input::kKeyNames); }
};

// Clicks the buttons whose keys were pressed this frame. Which buttons answer is decided
// before any is clicked, so a key that opens a panel does not also press a button on it.
void runKeyShortcuts(World& world);

}  // namespace engine
