#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class World;

struct Ray {
  Vec3 origin{};
  Vec3 direction{0, 0, 1};
};

// A perspective camera looking along its object's forward (+z rotated by its rotation), with
// a vertical field of view in degrees.
class Camera : public Cloneable<Camera, Component> {
 public:
  static constexpr std::string_view kTypeName = "Camera";

  float fieldOfView = 60;
  float nearPlane = 0.3f;
  float farPlane = 1000;
  Color background{0.1f, 0.1f, 0.15f, 1};
  // The shape (width / height) of the view the field of view is set for: on a screen of
  // another shape the camera shows that view, centred and as large as fits, and more of the
  // field around it (above and below on a taller phone, beside it on a wide window), so the
  // same point of the world lies under the same point of the game's view on every screen. 0:
  // the screen's own shape.
  float keepAspect = 0;
  // Screen pixels the field is painted shifted by (a shake): drawing only. Rays, and so the
  // blade, keep to the camera itself.
  Vec2 paintOffset{};

  // The ray from the camera through a screen point (pixels, origin bottom left).
  Ray screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;
  // Where a world point lands on the screen (pixels, origin bottom left) and its depth along
  // the view; depth <= 0 is behind the camera.
  Vec3 worldToScreen(Vec3 world, Vec2 screenSize) const;

  void reflect(Reflector& r) override {
    r.field("fieldOfView", fieldOfView);
    r.field("nearPlane", nearPlane);
    r.field("farPlane", farPlane);
    r.field("background", background);
    r.field("keepAspect", keepAspect);
  }
};

// The first active camera tagged "MainCamera", or null.
Camera* mainCamera(const World& world);

}  // namespace engine
