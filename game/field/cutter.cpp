#include "game/field/cutter.h"

#include <optional>

#include "engine/core/world.h"

namespace game {

void Cutter::onUpdate() {
  if (world().input().held() && allowedToCut == 1) POS();
}

void Cutter::POS() {
  engine::World& w = world();
  const engine::Camera* camera = engine::mainCamera(w);
  if (!camera) throw engine::Fault("no active camera is tagged \"MainCamera\"");
  ray = camera->screenPointToRay(w.input().position(), w.screenSize());
  // The cast starts at the camera itself, not at the ray's own origin.
  w.physics().raycastAll(camera->object().position(), ray.direction, kReach, hits);
  std::optional<engine::Vec3> target;
  for (const engine::RaycastHit& h : hits) {
    hit = h;
    if (h.collider && h.collider->object().tag() == "screen") target = h.point;
  }
  if (!target) return;
  // While the pointer stays down the blade sweeps from its last point, so a fast swipe still
  // touches every tile on the way; where the pointer has just come down it jumps there.
  if (w.input().pressed())
    mouse->setPosition(*target);
  else
    w.physics().sweepTo(*mouse, *target);
}

void Cutter::allowCutting() {
  allowedToCut = 1;
}

void Cutter::NoallowCutting() {
  allowedToCut = 0;
}

void Cutter::reflect(engine::Reflector& r) {
  r.field("mouse", mouse);
  r.field("check", check);
  r.field("allowedToCut", allowedToCut);
  r.operation("POS", [this] { POS(); });
  r.operation("allowCutting", [this] { allowCutting(); });
  r.operation("NoallowCutting", [this] { NoallowCutting(); });
}

}  // namespace game
