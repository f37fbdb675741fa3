#pragma once

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/render/draw_list.h"

namespace engine {

// Where a front end sends the player's input, in game pixels with the origin at the bottom
// left, between frames.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void pointerDown(Vec2 screen) = 0;
  virtual void pointerMove(Vec2 screen) = 0;
  virtual void pointerUp(Vec2 screen) = 0;
  virtual void keyPressed(Input::Key key) = 0;
  // The scroll wheel turned by `notches` (Input::scrolled: positive away from the player).
  virtual void scrolled(float notches) = 0;
};

// What a front end drives, once a frame in this order: the input since the last frame,
// setScreenSize (the game area in pixels, which follows the window or the page), step, then
// drawList, whose items it paints and whose sounds it plays. The game's host is one; a front
// end's tests bring their own.
class Client : public InputSink {
 public:
  virtual void setScreenSize(Vec2 size) = 0;
  // One frame of the given real duration. Returns whether a game frame ran (a host whose game
  // stands still under an advertisement returns false).
  virtual bool step(double realDelta) = 0;
  virtual DrawList drawList() = 0;
  // Checked before and after each step: true ends the front end's loop.
  virtual bool quitRequested() const { return false; }
};

}  // namespace engine
