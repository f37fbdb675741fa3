#pragma once

#include <cstdint>
#include <string>

namespace engine {

class Object;
class World;

using ObjectId = std::uint64_t;

// A reference to a scene object that survives the object's destruction safely: ids are never
// reused, so a reference to a destroyed object is detected instead of dangling. Reaching
// through an unset or dead reference throws a Fault, which ends only the step that did it.
class Ref {
 public:
  Ref() = default;
  Ref(Object& object);  // NOLINT(google-explicit-constructor): references are set from objects
  Ref(Object* object);  // NOLINT(google-explicit-constructor)

  // Null when unset or destroyed; never throws.
  Object* get() const;
  explicit operator bool() const { return get() != nullptr; }

  Object& operator*() const { return require(); }
  Object* operator->() const { return &require(); }
  Object& require() const;

  ObjectId id() const { return id_; }
  World* world() const { return world_; }

  // What the reference is called in its behaviour, for fault messages; set by scene loading.
  void setLabel(std::string label) { label_ = std::move(label); }
  const std::string& label() const { return label_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

 private:
  World* world_ = nullptr;
  ObjectId id_ = 0;
  std::string label_;
};

}  // namespace engine
