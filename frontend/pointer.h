#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/platform/client.h"
#include "frontend/layout.h"

namespace frontend {

// Turns mouse and touch events into the game's one primary pointer. The left mouse button
// and the fingers compete for it: whichever goes down first inside the game area owns it
// until it comes up, and every other button or finger is ignored meanwhile, so a second
// finger never teleports the blade. A press in a bar starts nothing; a drag that leaves the
// area is held at its edge.
class PointerMapper {
 public:
  // Where an event came from: the mouse, or one finger of one touch device.
  struct Source {
    bool finger = false;
    std::int64_t device = 0;
    std::int64_t id = 0;
    friend bool operator==(const Source&, const Source&) = default;
  };
  static Source mouse() { return {}; }
  static Source finger(std::int64_t device, std::int64_t id) { return {true, device, id}; }

  void down(Source source, engine::Vec2 gamePoint, const Layout& layout, engine::InputSink& input);
  void move(Source source, engine::Vec2 gamePoint, const Layout& layout, engine::InputSink& input);
  void up(Source source, engine::Vec2 gamePoint, const Layout& layout, engine::InputSink& input);

  bool held() const { return held_; }

 private:
  bool held_ = false;
  Source owner_{};
};

}  // namespace frontend
