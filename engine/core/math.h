#pragma once

#include <cmath>

#include "engine/core/exact_math.h"

namespace engine {

struct Vec2 {
  float x = 0, y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  // Exact float comparison, with no tolerance for rounding.
  friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return a * s; }
  friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  friend bool operator==(Vec3, Vec3) = default;

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  // A zero vector has no direction and comes back as zero instead of dividing by 0.
  Vec3 normalized() const {
    const float len = length();
    return len > 0 ? *this / len : Vec3{};
  }
};

inline float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: +x cross +y gives +z, the other way round gives -z.
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Component-wise product, for scales.
inline Vec3 scaled(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// A rotation. Euler angles are in degrees and applied z, then x, then y (a right-handed,
// y-up world: +x right, +y up, +z away from a camera that looks along +z).
struct Quat {
  float w = 1, x = 0, y = 0, z = 0;

  static Quat euler(float xDeg, float yDeg, float zDeg);
  static Quat axisAngle(Vec3 axis, float deg);

  // Rotating by a * b means rotating by b, then by a, so a parent's rotation stands to the left of
  // its child's.
  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
  }
  // Compares the stored numbers: q and -q turn vectors alike but are not equal here.
  friend bool operator==(Quat, Quat) = default;

  // The conjugate, which equals the inverse only at unit length.
  Quat inverse() const { return {w, -x, -y, -z}; }
  // Two cross products replace the full product q * v * inverse. For 90 degrees about +y and v =
  // +z, t is (1.41, 0, 0), w * t adds (1, 0, 0) and cross(u, t) adds (0, 0, -1), leaving +x.
  Vec3 rotate(Vec3 v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = 2.0f * cross(u, v);
    return v + w * t + cross(u, t);
  }
};

inline Quat Quat::axisAngle(Vec3 axis, float deg) {
  // The quaternion stores half the angle in radians: 90 degrees gives about 0.785.
  const float half = deg * 3.14159265358979f / 360.0f;
  const Vec3 n = axis.normalized();
  // Our own sine and cosine, not the C library's: the same rotation on every platform.
  const exact::SinCos sc = exact::sinCos(static_cast<double>(half));
  const auto s = static_cast<float>(sc.sin);
  return {static_cast<float>(sc.cos), n.x * s, n.y * s, n.z * s};
}

inline Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
  return axisAngle({0, 1, 0}, yDeg) * axisAngle({1, 0, 0}, xDeg) * axisAngle({0, 0, 1}, zDeg);
}

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color, Color) = default;
};

// Distances in from the four edges of a rectangle. The unit is the user's to say: an image's
// own pixels (ArtImage::border), list units (DrawItem::frame), fractions of a texture's width
// and height (DrawItem::frameUv) or screen pixels (World::safeArea).
struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;

  bool any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
  friend bool operator==(const Insets&, const Insets&) = default;
};

// The game's own shape, portrait 9:16: its UI is laid out for it and its cameras show that
// much of the field across (or up) whatever the screen's shape; a screen of another shape
// shows more around it.
inline constexpr float kGameAspect = 9.0f / 16.0f;

}  // namespace engine
