#pragma once

namespace engine {

class Component;
class Object;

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
};

}  // namespace engine
