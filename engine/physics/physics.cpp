#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/world.h"
#include "engine/physics/shape.h"

namespace engine {

namespace {

// Absorbs the rounding of summed frame times, so that three frames of 1/150 s make a step.
constexpr double kTimeSlack = 1e-9;
// Resolving one contact can push into another; a few passes settle small piles.
constexpr int kContactPasses = 4;

using PairKey = std::pair<ObjectId, ObjectId>;

PairKey keyOf(ObjectId a, ObjectId b) {
  return a < b ? PairKey{a, b} : PairKey{b, a};
}

// Entries are Physics::Entry.
bool isMoving(const auto& e) {
  return e.body && !e.body->isKinematic;
}

// Kinematic bodies, bodyless colliders and weightless bodies are not pushed by contacts.
float inverseMass(const auto& e) {
  return isMoving(e) && e.body->mass > 0 ? 1.0f / e.body->mass : 0.0f;
}

Vec3 velocityOf(const auto& e) {
  return isMoving(e) ? e.body->velocity : Vec3{};
}

}  // namespace

void Physics::update(double scaledDelta) {
  if (scaledDelta <= 0) {
    sweeps_.clear();
    return;
  }
  accumulator_ += scaledDelta;
  int steps = 0;
  while (accumulator_ >= kStep - kTimeSlack && steps < kMaxStepsPerFrame) {
    accumulator_ -= kStep;
    step();
    ++steps;
  }
  if (accumulator_ >= kStep) accumulator_ = std::fmod(accumulator_, kStep);
}

void Physics::step() {
  integrate();
  resolveContacts();
  findNewPairs();
  // Sweeps made by the handlers below belong to the next step.
  sweeps_.clear();
  deliver();
}

void Physics::gather() {
  entries_.clear();
  withCollider_.forEach([&](Object& o) {
    if (!o.activeInHierarchy()) return;
    Collider* c = o.get<Collider>();
    Entry e{&o, c, nullptr, nullptr, Shape::of(*c)};
    for (Object* p = &o; p; p = p->parent()) {
      if (Body* b = p->get<Body>()) {
        e.body = b;
        e.carrier = p;
        break;
      }
    }
    entries_.push_back(e);
  });
}

void Physics::push(const Entry& e, Vec3 by) {
  e.carrier->setPosition(e.carrier->position() + by);
  for (Entry& other : entries_)
    if (other.carrier == e.carrier) other.shape.center += by;
}

void Physics::integrate() {
  // Every start position is read before anything moves, and positions are set parents
  // first, so that a body on a child moves by its own velocity alone.
  moves_.clear();
  withBody_.forEach([&](Object& o) {
    if (!o.activeInHierarchy()) return;
    Body* b = o.get<Body>();
    if (!b->isKinematic) moves_.push_back({&o, b, o.position()});
  });
  const float dt = static_cast<float>(kStep);
  for (const Move& m : moves_) {
    const Vec3 before = m.body->velocity;
    if (m.body->useGravity) m.body->velocity.y += kGravity * dt;
    m.object->setPosition(m.from + (before + m.body->velocity) * (0.5f * dt));
  }
}

void Physics::resolveContacts() {
  gather();
  std::vector<Entry>& entries = entries_;
  for (int pass = 0; pass < kContactPasses; ++pass) {
    bool pushed = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (std::size_t j = i + 1; j < entries.size(); ++j) {
        Entry& a = entries[i];
        Entry& b = entries[j];
        if (a.collider->isTrigger || b.collider->isTrigger) continue;
        if (a.body && a.body == b.body) continue;  // two parts of one body
        const float ia = inverseMass(a), ib = inverseMass(b);
        if (ia + ib <= 0) continue;
        const std::optional<Contact> c = contact(a.shape, b.shape);
        if (!c || c->depth <= 0) continue;
        const Vec3 n = c->normal;
        const float share = c->depth / (ia + ib);
        if (ia > 0) push(a, n * (-share * ia));
        if (ib > 0) push(b, n * (share * ib));
        pushed = true;

        const float approach = dot(velocityOf(b) - velocityOf(a), n);
        if (approach >= 0) continue;  // already parting
        float bounce = 0;
        if (-approach > kRestingSpeed) {
          if (ia > 0) bounce = std::max(bounce, a.body->bounciness);
          if (ib > 0) bounce = std::max(bounce, b.body->bounciness);
        }
        const float impulse = -(1 + bounce) * approach / (ia + ib);
        if (ia > 0) a.body->velocity -= n * (impulse * ia);
        if (ib > 0) b.body->velocity += n * (impulse * ib);
      }
    }
    if (!pushed) break;
  }
}

void Physics::findNewPairs() {
  gather();
  const std::vector<Entry>& entries = entries_;

  // Where along its chained sweeps `mover` first touches `fixed`, as a fraction of the whole
  // path. When both sides were swept, each path is tested against where the other ended.
  auto alongPath = [&](const Entry& mover, const Shape& fixed) -> std::optional<double> {
    const ObjectId id = mover.object->id();
    double total = 0;
    bool swept = false;
    for (const Sweep& s : sweeps_) {
      if (s.object != id) continue;
      swept = true;
      total += static_cast<double>((s.to - s.from).length());
    }
    if (!swept) return std::nullopt;
    const Vec3 offset = mover.shape.center - mover.object->position();
    double walked = 0;
    for (const Sweep& s : sweeps_) {
      if (s.object != id) continue;
      Shape start = mover.shape;
      start.center = s.from + offset;
      const double length = static_cast<double>((s.to - s.from).length());
      if (auto t = firstTouch(start, s.to - s.from, fixed))
        return total > 0 ? (walked + *t * length) / total : 0.0;
      walked += length;
    }
    return std::nullopt;
  };

  now_.clear();
  fresh_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      const Entry& a = entries[i];
      const Entry& b = entries[j];
      if (!a.collider->isTrigger && !b.collider->isTrigger) continue;
      const PairKey key = keyOf(a.object->id(), b.object->id());
      const bool atEnd = separation(a.shape, b.shape) <= 0;
      if (atEnd) now_.push_back(key);
      if (std::binary_search(overlapping_.begin(), overlapping_.end(), key)) continue;
      std::optional<double> along = alongPath(a, b.shape);
      if (auto other = alongPath(b, a.shape); other && (!along || *other < *along)) along = other;
      if (along || atEnd) fresh_.push_back({along.value_or(1.0), key});
    }
  }
  std::sort(now_.begin(), now_.end());
  now_.erase(std::unique(now_.begin(), now_.end()), now_.end());
  overlapping_.swap(now_);
  // Pairs are unique, so this order is total: a plain sort needs no scratch memory.
  std::sort(fresh_.begin(), fresh_.end(), [](const NewPair& x, const NewPair& y) {
    return x.along != y.along ? x.along < y.along : x.ids < y.ids;
  });
}

void Physics::deliver() {
  // The handlers may run a step of their own (a test's), which refills fresh_: deliver from a
  // list of our own, on the spare buffer.
  std::vector<NewPair> pairs;
  pairs.swap(fresh_);
  fresh_.swap(delivering_);
  for (const NewPair& p : pairs) {
    Object* a = world_.find(p.ids.first);
    Object* b = world_.find(p.ids.second);
    if (!a || !b || !a->activeInHierarchy() || !b->activeInHierarchy()) continue;
    Collider* ca = a->get<Collider>();
    Collider* cb = b->get<Collider>();
    if (!ca || !cb || (!ca->isTrigger && !cb->isTrigger)) continue;
    dispatchTriggerEnter(*ca, *cb);
  }
  pairs.clear();
  delivering_.swap(pairs);
}

void Physics::sweepTo(Object& object, Vec3 to) {
  sweeps_.push_back({object.id(), object.position(), to});
  object.setPosition(to);
}

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance) const {
  std::vector<RaycastHit> hits;
  raycastAll(origin, direction, maxDistance, hits);
  return hits;
}

void Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                         std::vector<RaycastHit>& hits) const {
  hits.clear();
  const float length = direction.length();
  if (!(length > 0) || !(maxDistance >= 0)) return;
  const Vec3 unit = direction / length;
  withCollider_.forEach([&](Object& o) {
    if (!o.activeInHierarchy() || o.layer() == Object::kIgnoreRaycastLayer) return;
    Collider* c = o.get<Collider>();
    if (auto t = rayDistance(Shape::of(*c), origin, unit, maxDistance))
      hits.push_back({origin + unit * *t, *t, c});
  });
  // Nearest first, ties in creation order. An insertion sort keeps that order without the
  // scratch memory a stable sort takes; a ray crosses a handful of colliders.
  for (std::size_t i = 1; i < hits.size(); ++i)
    for (std::size_t j = i; j > 0 && hits[j].distance < hits[j - 1].distance; --j)
      std::swap(hits[j], hits[j - 1]);
}

bool Physics::touching(ObjectId a, ObjectId b) const {
  return std::binary_search(overlapping_.begin(), overlapping_.end(), keyOf(a, b));
}

void Physics::dispatchTriggerEnter(Collider& a, Collider& b) {
  const ObjectId ida = a.object().id();
  const ObjectId idb = b.object().id();
  // Each side hears of the other; a handler may destroy or deactivate either, so both are
  // checked again before every call.
  auto deliverTo = [&](ObjectId self, ObjectId otherId, Collider& other) {
    Object* o = world_.find(self);
    if (!o || !o->activeInHierarchy()) return;
    for (std::size_t i = 0, n = o->behaviours().size(); i < n; ++i) {
      if (!world_.find(otherId) || world_.find(self) != o || !o->activeInHierarchy()) return;
      Behaviour* beh = o->behaviours()[i];
      world_.guard(*beh, "trigger", [&] { beh->onTriggerEnter(other); });
    }
  };
  deliverTo(ida, idb, b);
  deliverTo(idb, ida, a);
}

void Physics::frameStep(FrameStep step) {
  if (step == FrameStep::kPhysics) update(world_.time().delta());
}

void Physics::componentAttached(Object& object, Component& component) {
  if (object.isTemplate()) return;
  if (dynamic_cast<Collider*>(&component) != nullptr) withCollider_.keep(object);
  if (dynamic_cast<Body*>(&component) != nullptr) withBody_.keep(object);
}

void Physics::objectRemoved(Object& object) {
  const ObjectId id = object.id();
  std::erase_if(overlapping_, [&](const PairKey& k) { return k.first == id || k.second == id; });
  std::erase_if(sweeps_, [&](const Sweep& s) { return s.object == id; });
  withCollider_.drop(object);
  withBody_.drop(object);
}

}  // namespace engine
