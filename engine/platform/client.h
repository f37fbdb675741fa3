#pragma once

#include <string_view>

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
  // Characters typed (UTF-8, Input::typed), besides the keys: a keyboard's "m" is both
  // keyPressed(Key::M) and typed("m"). A sink that takes no text leaves them.
  virtual void typed(std::string_view text) { (void)text; }
  // The scroll wheel turned by `notches` (Input::scrolled: positive away from the player).
  virtual void scrolled(float notches) = 0;

  // The window's own news, also between frames. focusChanged: the window lost the player's
  // attention (false: another window took the focus, it was minimised, the page's tab was
  // hidden) or got it back (true). fullScreenChanged: the front end went into or out of full
  // screen on its own (F11), so that whoever keeps the player's choice can keep this one.
  virtual void focusChanged(bool focused) { (void)focused; }
  virtual void fullScreenChanged(bool fullScreen) { (void)fullScreen; }
};

// What the player chose for the sound and the window, for a front end to apply: on the first
// frame, then whenever it changes. A front end that cannot do one of them (a web page cannot
// enter full screen without a tap of the player's) leaves that one alone.
struct OutputSettings {
  float volume = 1;  // 0..1, over every sound's own volume
  bool muted = false;
  bool fullScreen = false;
  bool vibration = true;  // a short buzz at a cut and a verdict, where the device has one

  friend bool operator==(const OutputSettings&, const OutputSettings&) = default;
};

// What a front end drives, once a frame in this order: the input since the last frame,
// setScreenSize (the game area in pixels, which follows the window or the page), step, then
// drawList, whose items it paints and whose sounds it plays. The game's host is one; a front
// end's tests bring their own.
class Client : public InputSink {
 public:
  virtual void setScreenSize(Vec2 size) = 0;
  // How far in from each edge of the game area the controls keep, in its pixels (a phone's
  // notch and home bar), given with the size and whenever it changes; none by default.
  virtual void setSafeArea(Insets) {}
  // One frame of the given real duration. Returns whether a game frame ran (a host whose game
  // stands still under an advertisement returns false).
  virtual bool step(double realDelta) = 0;
  virtual DrawList drawList() = 0;
  // The output as the player set it now; read after each step. The default is full sound in
  // a window, for a client that keeps no settings.
  virtual OutputSettings outputSettings() const { return {}; }
  // Checked before and after each step: true ends the front end's loop.
  virtual bool quitRequested() const { return false; }
};

}  // namespace engine
