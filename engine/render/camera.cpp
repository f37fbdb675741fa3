#include "engine/render/camera.h"

#include "engine/core/exact_math.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// The pointer's ray goes through this, so it decides what the blade cuts: our own tangent,
// the same on every platform.
float tanHalf(float fovDeg) {
  return exact::tan(fovDeg * 3.14159265358979f / 360.0f);
}
// The part of the screen the field of view is set for: the whole screen, or the largest
// centred rectangle of the kept shape.
struct View {
  float x = 0, y = 0, w = 0, h = 0;
  float aspect = 1;
};

View viewOf(float keepAspect, Vec2 size) {
  if (!(keepAspect > 0) || size.x <= 0 || size.y <= 0)
    return {0, 0, size.x, size.y, size.y > 0 ? size.x / size.y : 1};
  View v{0, 0, size.x, size.y, keepAspect};
  if (size.x > size.y * keepAspect)
    v.w = size.y * keepAspect;
  else
    v.h = size.x / keepAspect;
  v.x = (size.x - v.w) / 2;
  v.y = (size.y - v.h) / 2;
  return v;
}

}  // namespace

Ray Camera::screenPointToRay(Vec2 p, Vec2 size) const {
  const View v = viewOf(keepAspect, size);
  const float t = tanHalf(fieldOfView);
  const float nx = v.w > 0 ? ((p.x - v.x) / v.w) * 2 - 1 : 0;
  const float ny = v.h > 0 ? ((p.y - v.y) / v.h) * 2 - 1 : 0;
  const Vec3 local{nx * t * v.aspect, ny * t, 1};
  const Quat rot = object().rotation();
  return {object().position(), rot.rotate(local).normalized()};
}

Vec3 Camera::worldToScreen(Vec3 world, Vec2 size) const {
  const Vec3 local = object().rotation().inverse().rotate(world - object().position());
  if (local.z <= 0) return {0, 0, local.z};
  const View v = viewOf(keepAspect, size);
  const float t = tanHalf(fieldOfView);
  const float nx = local.x / (local.z * t * v.aspect);
  const float ny = local.y / (local.z * t);
  return {v.x + (nx + 1) * 0.5f * v.w, v.y + (ny + 1) * 0.5f * v.h, local.z};
}

Camera* mainCamera(const World& world) {
  for (Object* o : world.withTag("MainCamera"))
    if (o->activeInHierarchy())
      if (auto* c = o->get<Camera>()) return c;
  return nullptr;
}

}  // namespace engine
