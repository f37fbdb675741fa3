#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/creation_order.h"
#include "engine/core/ref.h"
#include "engine/core/system.h"

namespace engine {

class World;

// Moves the animations on by scaled game time and the trails by real time, after the frame's
// per-frame steps: each active object's animation, then its trail, in creation order. It keeps
// the objects that carry either as they are attached and removed, so a frame visits those and
// not every object. Objects made during this frame's per-frame steps wait for the next frame,
// as their own per-frame steps do.
class AnimationSystem final : public System {
 public:
  explicit AnimationSystem(World& world) : world_(world) {}

  void componentAttached(Object& object, Component& component) override;
  void objectRemoved(Object& object) override;
  void frameStep(FrameStep step) override;

 private:
  World& world_;
  CreationOrder animated_;  // the live non-template objects with either
  // The walk's list, kept to spare an allocation a frame: an animation event may make or
  // remove objects.
  std::vector<std::pair<ObjectId, Object*>> walk_;
};

}  // namespace engine
