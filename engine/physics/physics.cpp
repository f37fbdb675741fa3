#include "engine/physics/physics.h"

#include "engine/core/world.h"

namespace engine {

void Physics::update(double scaledDelta) {
  accumulator_ += scaledDelta;
  int steps = 0;
  while (accumulator_ >= kStep - 1e-9 && steps < kMaxStepsPerFrame) {
    accumulator_ -= kStep;
    step();
    ++steps;
  }
  if (steps == kMaxStepsPerFrame && accumulator_ > kStep) accumulator_ = 0;
}

void Physics::step() {
  for (Object* o : world_.objects()) {
    if (!o->activeInHierarchy()) continue;
    Body* body = o->get<Body>();
    if (!body || body->isKinematic) continue;
    if (body->useGravity) body->velocity.y += kGravity * static_cast<float>(kStep);
    o->setPosition(o->position() + body->velocity * static_cast<float>(kStep));
  }
}

void Physics::sweepTo(Object& object, Vec3 to) { object.setPosition(to); }

std::vector<RaycastHit> Physics::raycastAll(Vec3, Vec3, float) const { return {}; }

void Physics::forget(ObjectId) {}

}  // namespace engine
