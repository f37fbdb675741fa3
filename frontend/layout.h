#pragma once

#include "engine/core/math.h"

namespace frontend {

// Where the game is drawn inside the window: all of it. The game's field reaches every edge of
// a window of any shape, its cameras keeping the game's own 9:16 view in the middle and its UI
// laid out to fit (engine::kGameAspect, Camera::keepAspect, Ui). Everything here is plain
// arithmetic so that the mapping can be checked without a window.
//
// Three spaces meet here:
//   window:   what mouse events report, origin top-left, in window coordinates (on a
//             high-DPI screen these are points, fewer than the drawable's pixels);
//   drawable: the renderer's output in pixels, origin top-left;
//   game:     the drawable again, origin bottom-left: what the engine calls the screen, for
//             both the draw list and the pointer.
struct Layout {
  struct Area {
    int x = 0, y = 0, w = 1, h = 1;  // in drawable pixels, origin top-left
  };

  int windowW = 1, windowH = 1;
  int drawableW = 1, drawableH = 1;
  Area game;

  // Sizes below one pixel (a minimised window) count as one, so nothing divides by zero.
  static Layout compute(int windowW, int windowH, int drawableW, int drawableH);

  engine::Vec2 gameSize() const;
  // A mouse position in window coordinates, in game pixels (outside the area for a point
  // off the window, as a drag that leaves it).
  engine::Vec2 windowToGame(float x, float y) const;
  // A touch position as a fraction of the window (0..1 from the top-left), in game pixels.
  engine::Vec2 normalizedToGame(float x, float y) const;
  bool contains(engine::Vec2 gamePoint) const;
  engine::Vec2 clamp(engine::Vec2 gamePoint) const;
};

}  // namespace frontend
