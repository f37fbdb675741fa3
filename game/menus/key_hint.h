#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace game {

// A label that names keys only to a player who has a keyboard: on the same object as its Text,
// it shows `touchText` until a key has been used in this game, then `keyText` ("tap anywhere
// or press Escape to close" against "tap anywhere to close"). A phone's player never sees a
// key's name; a desktop player sees them from the first key pressed.
class KeyHint : public engine::Cloneable<KeyHint> {
 public:
  static constexpr std::string_view kTypeName = "KeyHint";

  std::string keyText;
  std::string touchText;

  void onStart() override;
  void onUpdate() override;
  void reflect(engine::Reflector& r) override;

 private:
  void show(bool keys);
  std::optional<bool> shown_;
};

}  // namespace game
