#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/creation_order.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/shape.h"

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
//
// What takes part: every live, active, non-template object's collider (the first Collider
// component of an object; one per object) and body. The physics keeps the objects that carry
// either as they are attached and removed (it is one of the world's systems), so a step visits
// those and not every object of the world. A body moves its own object in world
// space, independently of bodies on its parents; a collider without a body stays where code
// puts it. Every pair is tested against every other: fine for the few dozen colliders of a
// scene, not for thousands.
//
// One step: bodies integrate (gravity, then position by the step's mean velocity, which is
// exact under constant gravity); overlapping solid pairs with at least one non-kinematic body
// are pushed apart and bounce; then the trigger pairs are tested. A pair is new when it
// touches in this step and did not touch at the end of the last one, and at least one side
// is a trigger (either side may be a collider moved by code, with or without a body). After
// the step the new pairs are delivered to the behaviours of both objects, earliest along
// any sweep first, ties (and pairs found at the step's end positions) in creation order of
// the lower object, then the higher one. Each delivery checks again that both objects exist
// and are active and that one side is still a trigger, since an earlier handler may have
// changed that.
class Physics final : public System {
 public:
  static constexpr std::string_view kSystemName = "physics";
  static constexpr double kStep = 0.02;
  static constexpr int kMaxStepsPerFrame = 8;
  static constexpr float kGravity = -9.81f;
  // Contacts slower than this (m/s) come to rest instead of bouncing, so that a body lying on
  // a floor does not jitter.
  static constexpr float kRestingSpeed = 0.5f;

  explicit Physics(World& world) : world_(world) {}

  // Runs one step per whole kStep of accumulated game time, at most kMaxStepsPerFrame (time
  // beyond that is dropped rather than carried into ever longer catch-ups). A frame with no
  // game time (time scale 0) runs nothing and drops the pending sweeps: what code moves
  // while time stands still jumps, and only where it ends up counts.
  void update(double scaledDelta);
  // The game time accumulated towards the next step, and setting it (a replay that starts in
  // the middle of a game steps in the same phase).
  double leftover() const { return accumulator_; }
  void restoreLeftover(double seconds) { accumulator_ = seconds; }
  // One step, with its trigger entries delivered at its end.
  void step();

  // Moves an object to `to` at once and remembers the move: at the next step its collider
  // counts as touching every trigger it crossed on the way, in order along the path, even
  // those it has left again. Several sweeps before one step chain into one path. A plain
  // setPosition jumps instead: only where the collider ends up counts.
  void sweepTo(Object& object, Vec3 to);

  // Every collider the segment from `origin` along `direction` crosses within
  // `maxDistance`, nearest first (ties in creation order). Triggers are hit; the
  // ignore-ray-cast layer is skipped; a ray that starts inside a shape hits it at distance 0,
  // at the origin. A zero direction hits nothing.
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance) const;
  // The same into `hits` (cleared first), reusing its room: for a caller that casts every frame.
  void raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                  std::vector<RaycastHit>& hits) const;

  // True when the two objects' colliders touched at the end of the last step and at least
  // one of them was a trigger.
  bool touching(ObjectId a, ObjectId b) const;

  void componentAttached(Object& object, Component& component) override;
  // At the frame's physics step: update() by the frame's scaled game time.
  void frameStep(FrameStep step) override;
  // Forgets what it knew of an object that is going away: its pairs, its pending sweeps, and
  // the object itself.
  void objectRemoved(Object& object) override;

 private:
  struct Sweep {
    ObjectId object;
    Vec3 from;
    Vec3 to;
  };
  struct NewPair {
    double along;  // fraction of the sweep at first touch; 1 for end positions
    std::pair<ObjectId, ObjectId> ids;
  };
  // A collider taking part in this step, with the body that carries it: its own object's or,
  // failing that, the nearest parent's.
  struct Entry {
    Object* object;
    Collider* collider;
    Body* body;
    Object* carrier;  // the object `body` moves
    Shape shape;
  };
  struct Move {
    Object* object;
    Body* body;
    Vec3 from;
  };

  void integrate();
  void resolveContacts();
  void gather();
  void push(const Entry& e, Vec3 by);
  void findNewPairs();
  void deliver();
  // Delivers a trigger entry to the behaviours of both objects.
  void dispatchTriggerEnter(Collider& a, Collider& b);

  World& world_;
  // The live non-template objects with a Collider, and those with a Body, in creation order
  // (ascending ids), active or not.
  CreationOrder withCollider_;
  CreationOrder withBody_;
  double accumulator_ = 0;
  std::vector<Sweep> sweeps_;
  // (lower, higher) id, sorted: the pairs touching at the last step's end.
  std::vector<std::pair<ObjectId, ObjectId>> overlapping_;
  // Working lists of a step, kept so that a step allocates nothing once they have grown.
  std::vector<Entry> entries_;
  std::vector<Move> moves_;
  std::vector<std::pair<ObjectId, ObjectId>> now_;
  std::vector<NewPair> fresh_;
  std::vector<NewPair> delivering_;
};

}  // namespace engine
