#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <map>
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

// A collider taking part in this step, with the body that carries it: its own object's or,
// failing that, the nearest parent's.
struct Entry {
  Object* object;
  Collider* collider;
  Body* body;
  Object* carrier;  // the object `body` moves
  Shape shape;
};

std::vector<Entry> gather(const World& world) {
  std::vector<Entry> out;
  for (Object* o : world.objects()) {
    if (!o->activeInHierarchy()) continue;
    Collider* c = o->get<Collider>();
    if (!c) continue;
    Entry e{o, c, nullptr, nullptr, Shape::of(*c)};
    for (Object* p = o; p; p = p->parent()) {
      if (Body* b = p->get<Body>()) {
        e.body = b;
        e.carrier = p;
        break;
      }
    }
    out.push_back(e);
  }
  return out;
}

bool isMoving(const Entry& e) {
  return e.body && !e.body->isKinematic;
}

// Kinematic bodies, bodyless colliders and weightless bodies are not pushed by contacts.
float inverseMass(const Entry& e) {
  return isMoving(e) && e.body->mass > 0 ? 1.0f / e.body->mass : 0.0f;
}

Vec3 velocityOf(const Entry& e) {
  return isMoving(e) ? e.body->velocity : Vec3{};
}

void push(std::vector<Entry>& entries, const Entry& e, Vec3 by) {
  e.carrier->setPosition(e.carrier->position() + by);
  for (Entry& other : entries)
    if (other.carrier == e.carrier) other.shape.center += by;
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
  const std::vector<NewPair> fresh = findNewPairs();
  // Sweeps made by the handlers below belong to the next step.
  sweeps_.clear();
  deliver(fresh);
}

void Physics::integrate() {
  struct Move {
    Object* object;
    Body* body;
    Vec3 from;
  };
  // Every start position is read before anything moves, and positions are set parents
  // first, so that a body on a child moves by its own velocity alone.
  std::vector<Move> moves;
  for (Object* o : world_.objects()) {
    if (!o->activeInHierarchy()) continue;
    Body* b = o->get<Body>();
    if (b && !b->isKinematic) moves.push_back({o, b, o->position()});
  }
  const float dt = static_cast<float>(kStep);
  for (const Move& m : moves) {
    const Vec3 before = m.body->velocity;
    if (m.body->useGravity) m.body->velocity.y += kGravity * dt;
    m.object->setPosition(m.from + (before + m.body->velocity) * (0.5f * dt));
  }
}

void Physics::resolveContacts() {
  std::vector<Entry> entries = gather(world_);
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
        if (ia > 0) push(entries, a, n * (-share * ia));
        if (ib > 0) push(entries, b, n * (share * ib));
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

std::vector<Physics::NewPair> Physics::findNewPairs() {
  const std::vector<Entry> entries = gather(world_);
  std::map<ObjectId, std::vector<const Sweep*>> paths;
  for (const Sweep& s : sweeps_) paths[s.object].push_back(&s);

  // Where along its chained sweeps `mover` first touches `fixed`, as a fraction of the whole
  // path. When both sides were swept, each path is tested against where the other ended.
  auto alongPath = [&](const Entry& mover, const Shape& fixed) -> std::optional<double> {
    auto it = paths.find(mover.object->id());
    if (it == paths.end()) return std::nullopt;
    const Vec3 offset = mover.shape.center - mover.object->position();
    double total = 0;
    for (const Sweep* s : it->second) total += static_cast<double>((s->to - s->from).length());
    double walked = 0;
    for (const Sweep* s : it->second) {
      Shape start = mover.shape;
      start.center = s->from + offset;
      const double length = static_cast<double>((s->to - s->from).length());
      if (auto t = firstTouch(start, s->to - s->from, fixed))
        return total > 0 ? (walked + *t * length) / total : 0.0;
      walked += length;
    }
    return std::nullopt;
  };

  std::set<PairKey> now;
  std::vector<NewPair> fresh;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      const Entry& a = entries[i];
      const Entry& b = entries[j];
      if (!a.collider->isTrigger && !b.collider->isTrigger) continue;
      const PairKey key = keyOf(a.object->id(), b.object->id());
      const bool atEnd = separation(a.shape, b.shape) <= 0;
      if (atEnd) now.insert(key);
      if (overlapping_.count(key)) continue;
      std::optional<double> along = alongPath(a, b.shape);
      if (auto other = alongPath(b, a.shape); other && (!along || *other < *along)) along = other;
      if (along || atEnd) fresh.push_back({along.value_or(1.0), key});
    }
  }
  overlapping_ = std::move(now);
  std::stable_sort(fresh.begin(), fresh.end(), [](const NewPair& x, const NewPair& y) {
    return x.along != y.along ? x.along < y.along : x.ids < y.ids;
  });
  return fresh;
}

void Physics::deliver(const std::vector<NewPair>& pairs) {
  for (const NewPair& p : pairs) {
    Object* a = world_.find(p.ids.first);
    Object* b = world_.find(p.ids.second);
    if (!a || !b || !a->activeInHierarchy() || !b->activeInHierarchy()) continue;
    Collider* ca = a->get<Collider>();
    Collider* cb = b->get<Collider>();
    if (!ca || !cb || (!ca->isTrigger && !cb->isTrigger)) continue;
    world_.dispatchTriggerEnter(*ca, *cb);
  }
}

void Physics::sweepTo(Object& object, Vec3 to) {
  sweeps_.push_back({object.id(), object.position(), to});
  object.setPosition(to);
}

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance) const {
  std::vector<RaycastHit> hits;
  const float length = direction.length();
  if (!(length > 0) || !(maxDistance >= 0)) return hits;
  const Vec3 unit = direction / length;
  for (Object* o : world_.objects()) {
    if (!o->activeInHierarchy() || o->layer() == Object::kIgnoreRaycastLayer) continue;
    Collider* c = o->get<Collider>();
    if (!c) continue;
    if (auto t = rayDistance(Shape::of(*c), origin, unit, maxDistance))
      hits.push_back({origin + unit * *t, *t, c});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) {
    return x.distance < y.distance;
  });
  return hits;
}

bool Physics::touching(ObjectId a, ObjectId b) const {
  return overlapping_.count(keyOf(a, b)) > 0;
}

void Physics::forget(ObjectId object) {
  std::erase_if(overlapping_,
                [&](const PairKey& k) { return k.first == object || k.second == object; });
  std::erase_if(sweeps_, [&](const Sweep& s) { return s.object == object; });
}

}  // namespace engine
