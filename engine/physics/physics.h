#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"

namespace engine {

class Object;
class World;

struct RaycastHit {
  Vec3 point{};
  float distance = 0;
  Collider* collider = nullptr;
};

// Rigid bodies, colliders, trigger entries and ray casts, on a fixed step of 0.02 s of scaled
// game time.
class Physics {
 public:
  static constexpr double kStep = 0.02;
  static constexpr int kMaxStepsPerFrame = 8;
  static constexpr float kGravity = -9.81f;

  explicit Physics(World& world) : world_(world) {}

  // Runs one step per whole kStep of accumulated game time. Trigger entries found in a step
  // are delivered (World::dispatchTriggerEnter) after that step.
  void update(double scaledDelta);
  void step();

  // Moves an object's collider from where it is to `to`, touching every trigger on the way,
  // in order along the path, at the next step. A plain setPosition jumps instead.
  void sweepTo(Object& object, Vec3 to);

  // Every collider the segment from `origin` along `direction` crosses within
  // `maxDistance`, nearest first. Triggers are hit; the ignore-ray-cast layer is skipped.
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance) const;

  // Forgets what it knew of an object that is going away.
  void forget(ObjectId object);

 private:
  World& world_;
  double accumulator_ = 0;
  struct Sweep {
    ObjectId object;
    Vec3 from;
    Vec3 to;
  };
  std::vector<Sweep> sweeps_;
  std::set<std::pair<ObjectId, ObjectId>> overlapping_;  // pairs touching at the last step
};

}  // namespace engine
