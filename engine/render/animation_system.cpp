#include "engine/render/animation_system.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/animation.h"
#include "engine/render/trail.h"

namespace engine {

namespace {

bool byCreation(const Object* a, const Object* b) {
  return a->id() < b->id();
}

}  // namespace

void AnimationSystem::componentAttached(Object& object, Component& component) {
  if (object.isTemplate()) return;
  if (dynamic_cast<Animation*>(&component) == nullptr &&
      dynamic_cast<Trail*>(&component) == nullptr)
    return;
  const auto at = std::lower_bound(animated_.begin(), animated_.end(), &object, byCreation);
  if (at == animated_.end() || *at != &object) animated_.insert(at, &object);
}

void AnimationSystem::objectRemoved(Object& object) {
  const auto at = std::lower_bound(animated_.begin(), animated_.end(), &object, byCreation);
  if (at != animated_.end() && *at == &object) animated_.erase(at);
}

void AnimationSystem::frameStep(FrameStep step) {
  if (step != FrameStep::kAfterUpdates || animated_.empty()) return;
  const ObjectId madeSince = world_.firstIdAfterUpdatesBegan();
  walk_.clear();
  for (Object* o : animated_) {
    if (o->id() >= madeSince) break;
    walk_.emplace_back(o->id(), o);
  }
  const std::uint64_t removals = world_.removals();
  const double delta = world_.time().delta();
  const double realDelta = world_.time().unscaledDelta();
  for (const auto& [id, o] : walk_) {
    if (world_.removals() != removals && world_.find(id) != o) continue;
    if (!o->activeInHierarchy()) continue;
    if (auto* animation = o->get<Animation>()) animation->advance(delta);
    if (auto* trail = o->get<Trail>()) trail->advance(realDelta);
  }
}

}  // namespace engine
