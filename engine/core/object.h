#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fault.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class World;

namespace detail {
// One address per component type, the key of an object's look-up cache.
template <class T>
inline constexpr char kTypeKey = 0;
}  // namespace detail

// A scene object: a name, a tag, an active flag, a place in the hierarchy, a transform and
// its components. The world owns every object; code holds them by Ref or, within one step,
// by reference.
class Object {
 public:
  // The layer whose objects ray casts skip.
  static constexpr int kIgnoreRaycastLayer = 2;

  Object(World& world, ObjectId id, std::string name);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  World& world() const { return *world_; }
  ObjectId id() const { return id_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  // The world's tag look-ups follow the change at once.
  void setTag(std::string tag);
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  // Active means this object and all of its parents are active. Activating runs the load
  // (first time only) and enable steps of the objects that become active, inside this call;
  // deactivating runs their disable steps and ends their timed sequences.
  bool activeSelf() const { return activeSelf_; }
  // Kept as flags and parents change, so asking costs one load, however deep the object is.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  bool isTemplate() const { return isTemplate_; }
  // True from the destroy request until the end-of-frame sweep removes the object.
  bool destroyRequested() const { return destroyRequested_; }

  // Hierarchy. setParent keeps the world position, rotation and scale exact by default; the
  // object becomes the new parent's last child. A null parent makes it a root.
  Object* parent() const { return parent_; }
  void setParent(Object* parent, bool keepWorldTransform = true);
  std::size_t childCount() const { return children_.size(); }
  // Throws a Fault when there is no child at that index.
  Object& child(std::size_t index) const;
  const std::vector<Object*>& children() const { return children_; }
  Object* findChild(std::string_view name) const;

  // Transform. Local values are relative to the parent; world values compose the chain.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) { localRotation_ = q; }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 lossyScale() const;
  // Maps a point from this object's local space to world space.
  Vec3 transformPoint(Vec3 local) const;

  // Components. get<T> is the first component that is a T (or derives from it), or null. The
  // answer for each type is looked up once and kept until a component is attached, so the
  // per-frame paths pay one short scan of cached pointers, not a dynamic_cast per component.
  template <class T>
  T* get() const {
    const void* key = &detail::kTypeKey<T>;
    for (const Lookup& l : lookups_)
      if (l.type == key) return static_cast<T*>(l.found);
    T* typed = nullptr;
    for (const auto& c : components_)
      if ((typed = dynamic_cast<T*>(c.get()))) break;
    lookups_.push_back({key, typed});
    return typed;
  }
  // Throws a Fault naming the object and the component when there is none.
  template <class T>
  T& require() const {
    if (T* found = get<T>()) return *found;
    throw Fault("object \"" + name_ + "\" has no " + std::string(T::kTypeName));
  }
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  // A behaviour added to an object whose steps have begun (one awakened or activated in the
  // world) runs its load and enable steps inside this call when the object is active, and
  // its start step at the frame's next start point; on an inactive object they wait for its
  // activation. Objects still being built (before World::awaken) run nothing yet.
  Component& attach(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The behaviours among them, in the same order. Components are only ever added, so a walk
  // over the first n entries stays valid while steps add more.
  const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
  // The first behaviour that offers an operation of that name, or null.
  Behaviour* behaviourWithOperation(std::string_view operation) const;

 private:
  friend class World;

  // Makes activeInHierarchy_ true again of this object and its descendants after its own flag
  // or its parent changed. Every other object's answer is already right, so the walk stops at
  // the first one whose answer stays as it was.
  void refreshActive();

  World* world_;
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  // activeSelf_ of this object and of every parent; see refreshActive().
  bool activeInHierarchy_ = true;
  bool isTemplate_ = false;
  // Where the world keeps this object in its list, so that removing it costs no search.
  std::size_t slot_ = 0;
  bool destroyRequested_ = false;
  bool keepAlive_ = false;
  bool awake_ = false;  // its steps have begun: a behaviour added now gets them at once
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<Behaviour*> behaviours_;
  struct Lookup {
    const void* type;
    void* found;  // already converted to that type; null when the object has none
  };
  mutable std::vector<Lookup> lookups_;
};

// Calls an operation by name on an object's behaviours. Returns false when none offers it.
bool invokeOperation(Object& object, std::string_view operation);

}  // namespace engine
