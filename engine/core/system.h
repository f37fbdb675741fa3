#pragma once

namespace engine {

class Component;
class Object;

// The points of the world's frame at which systems run (docs/architecture.md has the whole
// frame): before input, the physics step, the UI's events before the per-frame steps, and after
// the per-frame steps.
enum class FrameStep { kStart, kPhysics, kEvents, kAfterUpdates };

// A part of the engine that serves some kinds of component (the physics its bodies and
// colliders) and keeps them as they come and go, so that a frame visits what it serves and
// not every object of the world. A system is added to the world once (World::addSystem) and
// outlives every object in it.
class System {
 public:
  virtual ~System() = default;

  // `component` was attached to `object`, templates included: the system decides what it
  // serves. Called inside Object::attach, before any step of a behaviour attached with it.
  virtual void componentAttached(Object& object, Component& component) {
    (void)object;
    (void)component;
  }
  // `object` is being removed with its components, after its disable steps; each of its
  // children is told on its own. The object can still be read, not changed.
  virtual void objectRemoved(Object& object) { (void)object; }
  // The system's part of the frame at `step`; every system is called at every step, in the
  // order the systems were added.
  virtual void frameStep(FrameStep step) { (void)step; }
};

}  // namespace engine
