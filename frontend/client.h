#pragma once

#include "engine/render/draw_list.h"
#include "frontend/input_sink.h"

namespace frontend {

// What the window's loop drives, once a frame in this order: the input since the last frame,
// setScreenSize (the game area in pixels, which follows the window), step, then drawList,
// whose items are painted and whose sounds are played. WorldClient drives a bare world; a
// program with more to run around its world (advertisements that stop the game) brings its
// own.
class Client : public InputSink {
 public:
  virtual void setScreenSize(engine::Vec2 size) = 0;
  virtual void step(double realDelta) = 0;
  virtual engine::DrawList drawList() = 0;
  // Checked before and after each step: true ends the loop.
  virtual bool quitRequested() const { return false; }
};

}  // namespace frontend
