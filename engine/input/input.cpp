#include "engine/input/input.h"

#include <iterator>

namespace engine {

std::string_view Input::keyName(Key key) {
  const auto index = static_cast<std::size_t>(key);
  return index < std::size(kKeyNames) ? kKeyNames[index] : std::string_view("?");
}

std::optional<Input::Key> Input::keyNamed(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kKeyNames); ++i)
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

void Input::pointerDown(Vec2 position) {
  position_ = position;
  down_ = true;
  sawDown_ = true;
}

void Input::pointerMove(Vec2 position) {
  position_ = position;
}

void Input::pointerUp(Vec2 position) {
  position_ = position;
  down_ = false;
  sawUp_ = true;
}

void Input::beginFrame() {
  pressed_ = sawDown_;
  released_ = sawUp_;
  // A press and release between two frames still counts as held for that frame, so a quick
  // tap reaches the game.
  held_ = down_ || sawDown_;
  sawDown_ = sawUp_ = false;
  frameKeys_ = std::move(keys_);
  keys_.clear();
  frameKeyTextAt_ = std::move(keyTextAt_);
  keyTextAt_.clear();
  frameScroll_ = scroll_;
  scroll_ = 0;
  frameText_ = std::move(text_);
  text_.clear();
}

}  // namespace engine
