#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

// The primary pointer (left mouse button or a finger) as the game sees it in one frame:
// held, pressed this frame, released this frame, and its position in screen pixels with the
// origin at the bottom left. A front end or a script feeds raw events between frames.
class Input {
 public:
  // Minus, Plus, M and L are the settings screen's: volume down and up, mute, letter size.
  enum class Key { Enter, Escape, F11, Minus, Plus, M, L };

  void pointerDown(Vec2 position);
  void pointerMove(Vec2 position);
  void pointerUp(Vec2 position);
  void keyPressed(Key key) { keys_.push_back(key); }

  // Called by the world at the start of a frame: turns the events since the last frame into
  // this frame's state.
  void beginFrame();

  bool held() const { return held_; }
  bool pressed() const { return pressed_; }
  bool released() const { return released_; }
  Vec2 position() const { return position_; }
  const std::vector<Key>& keysThisFrame() const { return frameKeys_; }

 private:
  bool down_ = false;  // raw state now
  bool sawDown_ = false;
  bool sawUp_ = false;
  std::vector<Key> keys_;

  bool held_ = false;
  bool pressed_ = false;
  bool released_ = false;
  Vec2 position_{};
  std::vector<Key> frameKeys_;
};

}  // namespace engine
