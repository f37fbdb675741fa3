#pragma once

#include <memory>
#include <string_view>

#include "engine/core/reflect.h"

namespace engine {

class Collider;
class Object;
class World;

// Something attached to a scene object: a body, a collider, a text, a behaviour. Components
// are copied with their object when a template is copied.
class Component {
 public:
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  World& world() const;

  virtual std::string_view typeName() const = 0;
  virtual std::unique_ptr<Component> clone() const = 0;
  virtual void reflect(Reflector& r) { (void)r; }

 protected:
  Component() = default;
  // A copy belongs to no object until it is attached.
  Component(const Component&) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class Object;
  Object* object_ = nullptr;
};

// The base of every game behaviour. The engine calls the steps at fixed moments of the frame:
//  - onLoad: when the object is created, loaded or first activated. The object's own
//    components exist; other objects of the scene exist but may not be loaded yet.
//  - onEnable / onDisable: when the object becomes active / inactive in the hierarchy (only
//    on a real change); onEnable follows onLoad within the same call.
//  - onStart: once, before the first onUpdate; every object of the scene is loaded by then.
//  - onUpdate: every frame while the object is active.
//  - onTriggerEnter: after the physics step in which another collider began to overlap a
//    trigger of this object (or this object's collider entered a trigger).
//  - onFocusChanged: when the game's window (or the web page) lost the player's attention
//    (focused false: another window took the focus, the window was minimised, the tab was
//    hidden) or got it back (true). The front end says so between frames; the world hands
//    each notice on in the next frame that runs, after the start steps and before physics, to
//    every started behaviour of an active object, in creation order, one call per notice in
//    the order they came. A notice that comes while an advertisement or a game services'
//    screen covers the game waits for the first frame after it.
// A behaviour added to an object that is already alive (Object::add during play) gets the
// same steps as one created with the object: on an active object its onLoad and onEnable run
// inside the add call and its onStart at the frame's next start point (the start steps before
// physics, or the late start after the timers); on an inactive one they wait for activation.
//
// Whatever a step throws ends only that step: a Fault (a missing object, component or
// reference), any std::exception (an at() out of range, a failed conversion) or anything else.
// The same holds for a button's or UI event's binding, a timer firing, an animation event and
// each resume of a timed sequence. The world writes one line naming the object, the class and
// the step, and the frame goes on (the other behaviours, timers, destroys, the store's commit):
//   Fault in "Machine" (MachinePop, start): reference letterBox is not set
//   Error in "Machine" (MachinePop, update): vector::_M_range_check: __n (which is 3) >= ...
//   Error in "Machine" (MachinePop, timer): unknown exception
// The step's work done before the throw stays done.
class Behaviour : public Component {
 public:
  virtual void onLoad() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onUpdate() {}
  virtual void onTriggerEnter(Collider& other) { (void)other; }
  virtual void onFocusChanged(bool focused) { (void)focused; }
  virtual void onDisable() {}

  bool loaded() const { return loaded_; }
  bool started() const { return started_; }
  bool enabledCalled() const { return enabledCalled_; }

 protected:
  Behaviour() = default;
  Behaviour(const Behaviour& other) : Component(other) {}

 private:
  friend class World;
  bool loaded_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;
  bool startQueued_ = false;
};

// Gives a component class its type name and copy. Every concrete component derives from
// Cloneable<Itself, Base> and declares `static constexpr std::string_view kTypeName`.
template <class Derived, class Base = Behaviour>
class Cloneable : public Base {
 public:
  std::string_view typeName() const override { return Derived::kTypeName; }
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace engine
