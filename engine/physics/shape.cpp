/*
 * Reduces a collider to a world-space sphere or axis-aligned box, then answers geometric questions
 * about such shapes without keeping any state. Contacts give a direction and depth for pushing two
 * shapes apart, while separation gives a signed gap in which zero or less means touching. The
 * swept test samples that gap along a straight move, so it relies on the gap being convex there.
 * Ray tests work directly on the sphere or box.
 */
#include "engine/physics/shape.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

constexpr float kTiny = 1e-6f;

float axis(Vec3 v, int i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vec3 unitAxis(int i, float sign) {
  Vec3 n{};
  if (i == 0) n.x = sign;
  if (i == 1) n.y = sign;
  if (i == 2) n.z = sign;
  return n;
}

Vec3 absolute(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// The point of the box nearest to p (p itself when inside).
Vec3 clampToBox(Vec3 p, const Shape& box) {
  const Vec3 lo = box.center - box.halfSize;
  const Vec3 hi = box.center + box.halfSize;
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

double distanceToBox(Vec3 p, const Shape& box) {
  return (p - clampToBox(p, box)).length();
}

// A sphere's centre inside a box: leaves through the nearest face. The normal points from
// the sphere into the box, the way the sphere must not go.
Contact sphereInsideBox(const Shape& sphere, const Shape& box) {
  // With half size (1, 1, 1), radius 0.5 and the centre at (0.8, 0, 0) from the box's, the x gap
  // is 0.2. The normal is (-1, 0, 0) and the depth 0.7, which puts the centre at 1.5, just
  // touching the face.
  const Vec3 rel = sphere.center - box.center;
  int best = 0;
  float bestGap = axis(box.halfSize, 0) - std::fabs(axis(rel, 0));
  for (int i = 1; i < 3; ++i) {
    const float gap = axis(box.halfSize, i) - std::fabs(axis(rel, i));
    if (gap < bestGap) {
      bestGap = gap;
      best = i;
    }
  }
  const float outward = axis(rel, best) >= 0 ? 1.0f : -1.0f;
  return {unitAxis(best, -outward), sphere.radius + bestGap};
}

std::optional<Contact> sphereBox(const Shape& sphere, const Shape& box) {
  const Vec3 toBox = clampToBox(sphere.center, box) - sphere.center;
  const float gap = toBox.length();
  if (gap > sphere.radius) return std::nullopt;
  // At or inside the surface, toBox is too short to divide into a direction, so the nearest face
  // decides instead.
  if (gap > kTiny) return Contact{toBox / gap, sphere.radius - gap};
  return sphereInsideBox(sphere, box);
}

}  // namespace

Shape Shape::sphere(Vec3 center, float radius) {
  Shape s;
  s.kind = Kind::kSphere;
  s.center = center;
  s.radius = std::fabs(radius);
  return s;
}

Shape Shape::box(Vec3 center, Vec3 size) {
  Shape s;
  s.kind = Kind::kBox;
  s.center = center;
  s.halfSize = absolute(size) * 0.5f;
  return s;
}

Shape Shape::of(const Collider& collider) {
  const Object& o = collider.object();
  const Vec3 center = o.transformPoint(collider.center);
  // Absolute values keep mirrored objects right: a scale of (-3, 1, 1) must enlarge a sphere by 3,
  // not 1.
  const Vec3 scale = absolute(o.lossyScale());
  if (collider.isBox()) return box(center, scaled(collider.size, scale));
  return sphere(center, collider.radius * std::max({scale.x, scale.y, scale.z}));
}

Shape Shape::movedBy(Vec3 offset) const {
  Shape s = *this;
  s.center += offset;
  return s;
}

double separation(const Shape& a, const Shape& b) {
  using K = Shape::Kind;
  if (a.kind == K::kSphere && b.kind == K::kSphere)
    return static_cast<double>((b.center - a.center).length()) - a.radius - b.radius;
  if (a.kind == K::kSphere) return distanceToBox(a.center, b) - a.radius;
  if (b.kind == K::kSphere) return distanceToBox(b.center, a) - b.radius;
  // Boxes: apart when apart on any one axis (a max of convex terms stays convex).
  const Vec3 gap = absolute(b.center - a.center) - (a.halfSize + b.halfSize);
  // This is the widest axis gap, not the true distance: gaps of 3 and 4 give 4, not 5. Its sign
  // still tells touching from apart.
  return std::max({gap.x, gap.y, gap.z});
}

// The normal is a unit vector from a towards b, so a moves against it and b along it. Shapes that
// just touch give a contact of depth 0.
std::optional<Contact> contact(const Shape& a, const Shape& b) {
  using K = Shape::Kind;
  if (a.kind == K::kSphere && b.kind == K::kSphere) {
    const Vec3 d = b.center - a.center;
    const float dist = d.length();
    const float reach = a.radius + b.radius;
    if (dist > reach) return std::nullopt;
    // Concentric spheres have no preferred way apart: push them vertically.
    const Vec3 n = dist > kTiny ? d / dist : Vec3{0, 1, 0};
    return Contact{n, reach - dist};
  }
  if (a.kind == K::kSphere) return sphereBox(a, b);
  if (b.kind == K::kSphere) {
    auto c = sphereBox(b, a);
    // sphereBox points from the sphere to the box, but here the sphere is b.
    if (c) c->normal = -c->normal;
    return c;
  }
  const Vec3 d = b.center - a.center;
  const Vec3 overlap = (a.halfSize + b.halfSize) - absolute(d);
  int best = 0;
  for (int i = 0; i < 3; ++i) {
    if (axis(overlap, i) < 0) return std::nullopt;
    // The axis of least overlap is the shortest way out; ties keep the earlier axis.
    if (axis(overlap, i) < axis(overlap, best)) best = i;
  }
  return Contact{unitAxis(best, axis(d, best) >= 0 ? 1.0f : -1.0f), axis(overlap, best)};
}

// Returns the fraction of delta, from 0 to 1, at which the shapes first touch, or none.
std::optional<double> firstTouch(const Shape& moving, Vec3 delta, const Shape& fixed) {
  auto at = [&](double t) {
    return separation(moving.movedBy(delta * static_cast<float>(t)), fixed);
  };
  if (at(0) <= 0) return 0.0;
  // The separation is convex along the move: find its lowest point by golden-section
  // search, then the first touch by bisection between the start and that point.
  constexpr double kGolden = 0.6180339887498949;
  constexpr int kIterations = 60;
  double lo = 0, hi = 1;
  double m1 = hi - kGolden * (hi - lo), m2 = lo + kGolden * (hi - lo);
  double f1 = at(m1), f2 = at(m2);
  for (int i = 0; i < kIterations; ++i) {
    // The lowest point of a convex curve cannot lie beyond the higher probe. The golden ratio lets
    // the surviving probe be reused, so each round needs one new sample.
    if (f1 <= f2) {
      hi = m2;
      m2 = m1;
      f2 = f1;
      m1 = hi - kGolden * (hi - lo);
      f1 = at(m1);
    } else {
      lo = m1;
      m1 = m2;
      f1 = f2;
      m2 = lo + kGolden * (hi - lo);
      f2 = at(m2);
    }
  }
  double lowest = (lo + hi) / 2;
  // The search only closes in on the end of the move, so a touch exactly there needs its own test.
  if (at(1) <= 0 && at(lowest) > 0) lowest = 1;
  if (at(lowest) > 0) return std::nullopt;
  // The gap stays positive at `apart` and zero or less at `touching`, so the returned fraction is
  // one that tested as touching.
  double apart = 0, touching = lowest;
  for (int i = 0; i < kIterations; ++i) {
    const double mid = (apart + touching) / 2;
    if (at(mid) <= 0)
      touching = mid;
    else
      apart = mid;
  }
  return touching;
}

std::optional<float> rayDistance(const Shape& shape, Vec3 origin, Vec3 direction,
                                 float maxDistance) {
  // The quadratic leaves out the squared length of direction, so direction must be a unit vector.
  // From 5 away, straight at a radius of 1: b = -5, c = 24, disc = 1, t = 4.
  if (shape.kind == Shape::Kind::kSphere) {
    const Vec3 rel = origin - shape.center;
    const float c = dot(rel, rel) - shape.radius * shape.radius;
    if (c <= 0) return 0.0f;
    const float b = dot(rel, direction);
    if (b >= 0) return std::nullopt;  // outside and heading away
    const float disc = b * b - c;
    if (disc < 0) return std::nullopt;
    const float t = -b - std::sqrt(disc);
    if (t > maxDistance) return std::nullopt;
    return std::max(t, 0.0f);
  }
  // Slabs: the ray is inside the box where it is inside all three pairs of faces.
  float enter = 0, leave = maxDistance;
  const Vec3 lo = shape.center - shape.halfSize;
  const Vec3 hi = shape.center + shape.halfSize;
  for (int i = 0; i < 3; ++i) {
    const float o = axis(origin, i), d = axis(direction, i);
    const float a = axis(lo, i), b = axis(hi, i);
    // A ray parallel to these faces never crosses them, and dividing by d would blow up.
    if (std::fabs(d) < kTiny) {
      if (o < a || o > b) return std::nullopt;
      continue;
    }
    float t1 = (a - o) / d, t2 = (b - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    enter = std::max(enter, t1);
    leave = std::min(leave, t2);
    // Starting from 0 and maxDistance also rejects boxes behind or out of reach: a slab at 12 to
    // 14 with a limit of 10 gives enter 12, leave 10.
    if (enter > leave) return std::nullopt;
  }
  return enter;
}

}  // namespace engine
