#include "engine/input/input.h"

namespace engine {

void Input::pointerDown(Vec2 position) {
  position_ = position;
  down_ = true;
  sawDown_ = true;
}

void Input::pointerMove(Vec2 position) { position_ = position; }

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
}

}  // namespace engine
