/*
 * Keeps an object's cached state in step with changes to its flags, parent and components, and
 * reports those changes to the world. World position, rotation and scale are not cached: each
 * request composes them up the parent chain, so the cost grows with depth, and the setters work
 * backwards from the same chain. Operations are found by name by running a component's reflect()
 * with a small collector.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <utility>

#include "engine/core/world.h"

namespace engine {

World& Component::world() const {
  return object_->world();
}

Ref::Ref(Object& object) : world_(&object.world()), id_(object.id()) {}

// A null pointer leaves the reference unset, with no world and id 0.
Ref::Ref(Object* object) {
  if (object) {
    world_ = &object->world();
    id_ = object->id();
  }
}

// Looks the id up on each call instead of keeping a pointer, so a destroyed object cannot leave a
// stale address here.
Object* Ref::get() const {
  return world_ ? world_->find(id_) : nullptr;
}

// Id 0 marks a reference that was never set; a non-zero id that finds nothing gets the other
// message.
Object& Ref::require() const {
  if (Object* o = get()) return *o;
  const std::string what = label_.empty() ? "a reference" : "reference " + label_;
  if (id_ == 0) throw Fault(what + " is not set");
  throw Fault(what + " points to a destroyed object");
}

Object::Object(World& world, ObjectId id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)) {}

Object::~Object() = default;

// Reads only the parent's cached flag, so that must be right already; this is why the object's own
// flag is stored before the children are visited. A child switched off by its own flag stays
// inactive when its parent comes back, and the walk ends there.
void Object::refreshActive() {
  const bool now = activeSelf_ && (parent_ == nullptr || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  for (Object* c : children_) c->refreshActive();
}

// Under an inactive parent only activeSelf_ changes, yet the world is still called, with the
// earlier answer in was.
void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  // Every answer below is right before any step hears of the change.
  refreshActive();
  world_->onStructureChanged();
  world_->onActiveChanged(*this, was);
}

void Object::setParent(Object* parent, bool keepWorldTransform) {
  if (parent == parent_) return;
  // Checked before anything is modified, so a Fault leaves the hierarchy as it was. A cycle would
  // make the recursive transform and active walks endless.
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) throw Fault("object \"" + name_ + "\" cannot become its own descendant");
  const bool was = activeInHierarchy();
  // World values are computed through parent_, so they must be read before the link changes.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  refreshActive();
  world_->onStructureChanged();
  if (keepWorldTransform) {
    setPosition(worldPos);
    setRotation(worldRot);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    // A world scale of 2 under a parent scale of 4 needs a local 0.5. Where the parent's scale is
    // 0 no local value can work, and the world value is stored to avoid dividing by zero.
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                   ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                   ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
  }
  // Comes last, so steps run by the activation change see the final parent and transform.
  if (was != activeInHierarchy()) world_->onActiveChanged(*this, was);
}

Object& Object::child(std::size_t index) const {
  if (index >= children_.size())
    throw Fault("object \"" + name_ + "\" has no child at index " + std::to_string(index));
  return *children_[index];
}

// Searches direct children only and returns the first exact match.
Object* Object::findChild(std::string_view name) const {
  for (Object* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

Vec3 Object::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

// Undoes transformPoint in reverse order: translation, rotation, scale. With an unrotated parent
// at x = 10 and scale 2, world x = 14 becomes local 2. An axis of scale 0 keeps its undivided
// value.
void Object::setPosition(Vec3 world) {
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  const Vec3 rel = parent_->rotation().inverse().rotate(world - parent_->position());
  const Vec3 s = parent_->lossyScale();
  localPosition_ = {s.x != 0 ? rel.x / s.x : rel.x, s.y != 0 ? rel.y / s.y : rel.y,
                    s.z != 0 ? rel.z / s.z : rel.z};
}

Quat Object::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Object::setRotation(Quat world) {
  localRotation_ = parent_ ? parent_->rotation().inverse() * world : world;
}

// Multiplies scales per axis and ignores rotations between the levels, so skew from a rotated
// child of an unevenly scaled parent is not represented.
Vec3 Object::lossyScale() const {
  return parent_ ? scaled(parent_->lossyScale(), localScale_) : localScale_;
}

Vec3 Object::transformPoint(Vec3 local) const {
  return position() + rotation().rotate(scaled(lossyScale(), local));
}

void Object::setTag(std::string tag) {
  if (tag == tag_) return;
  // The world receives the old tag separately because tag_ already holds the new one.
  std::string old = std::exchange(tag_, std::move(tag));
  world_->onTagChanged(*this, old);
}

// Takes ownership. The returned reference stays valid when components_ grows, since only the
// owning pointers move.
Component& Object::attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  components_.push_back(std::move(component));
  Component& added = *components_.back();
  lookups_.clear();  // the new one may be the first of its type
  world_->onStructureChanged();
  world_->onComponentAttached(*this, added);
  if (auto* behaviour = dynamic_cast<Behaviour*>(&added)) {
    // Listed before the world is told, because that call may run the behaviour's first steps,
    // which can already look it up.
    behaviours_.push_back(behaviour);
    world_->onBehaviourAdded(*this, *behaviour);
  }
  return added;
}

namespace {

// Collects the first operation with the wanted name while reflect() runs. The callback is copied
// so that it can be called after reflect() returns; the name is only viewed and must outlive the
// finder.
class OperationFinder : public ReflectorBase {
 public:
  explicit OperationFinder(std::string_view wanted) : wanted_(wanted) {}
  void operation(std::string_view name, const std::function<void()>& call) override {
    if (!found_ && name == wanted_) found_ = call;
  }
  const std::function<void()>& found() const { return found_; }

 private:
  std::string_view wanted_;
  std::function<void()> found_;
};

}  // namespace

Behaviour* Object::behaviourWithOperation(std::string_view operation) const {
  for (Behaviour* b : behaviours_) {
    OperationFinder finder(operation);
    b->reflect(finder);
    if (finder.found()) return b;
  }
  return nullptr;
}

// Tries all components, not just behaviours. True means the operation was found, not that it
// succeeded. Returning straight after the call also matters because the operation may attach
// components and so invalidate the loop's iterators.
bool invokeOperation(Object& object, std::string_view operation) {
  for (const auto& c : object.components()) {
    OperationFinder finder(operation);
    c->reflect(finder);
    if (finder.found()) {
      std::string step = "operation " + std::string(operation);
      object.world().guard(*c, step, finder.found());
      return true;
    }
  }
  return false;
}

}  // namespace engine
