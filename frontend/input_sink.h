#pragma once

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace frontend {

// Where the window sends the player's input, in game pixels with the origin at the bottom
// left: a world's Input (see WorldClient), or a host that routes it first.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void pointerDown(engine::Vec2 screen) = 0;
  virtual void pointerMove(engine::Vec2 screen) = 0;
  virtual void pointerUp(engine::Vec2 screen) = 0;
  virtual void keyPressed(engine::Input::Key key) = 0;
};

}  // namespace frontend
