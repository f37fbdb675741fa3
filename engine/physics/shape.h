#pragma once

#include <optional>

#include "engine/core/math.h"

namespace engine {

class Collider;

// A collider's volume in world space at one moment: a sphere, or a box whose faces stay
// aligned with the world axes whatever the object's rotation.
struct Shape {
  enum class Kind { kSphere, kBox };

  Kind kind = Kind::kSphere;
  Vec3 center{};
  float radius = 0;  // spheres
  Vec3 halfSize{};   // boxes

  static Shape sphere(Vec3 center, float radius);
  static Shape box(Vec3 center, Vec3 size);
  // The collider where its object stands now: centred on the collider's `center` mapped
  // through the object's transform (so it turns and scales with the object), a radius scaled
  // by the largest component of the object's scale, a box size scaled per axis.
  static Shape of(const Collider& collider);

  Shape movedBy(Vec3 offset) const;
};

// Negative or zero when the shapes touch or overlap, positive when they are apart. Only the
// sign is a promise, not the value. Moving one shape along a straight line makes this a
// convex function of the distance moved, which is what lets a sweep search for first touch.
double separation(const Shape& a, const Shape& b);

// How to push two overlapping shapes apart: `normal` (unit) points from a towards b, and
// moving them `depth` apart along it leaves them just touching.
struct Contact {
  Vec3 normal{};
  float depth = 0;
};
std::optional<Contact> contact(const Shape& a, const Shape& b);

// The first point in [0, 1] of the move of `moving` by `delta` at which it touches `fixed`,
// as a fraction of the move; none when it passes clear. Touching at the start gives 0.
std::optional<double> firstTouch(const Shape& moving, Vec3 delta, const Shape& fixed);

// Where a ray from `origin` along the unit vector `direction` meets the shape, as a distance
// in [0, maxDistance]; none beyond it or when it misses. A ray that starts inside the shape
// meets it at distance 0.
std::optional<float> rayDistance(const Shape& shape, Vec3 origin, Vec3 direction,
                                 float maxDistance);

}  // namespace engine
