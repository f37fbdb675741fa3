#include "game/look/backdrop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace game {

namespace {

// The backdrop's own numbers: a fixed mix of the seed, a shape and a count, in [0, 1). The
// same arguments give the same number on every build.
double hashed(std::int32_t seed, std::size_t shape, std::int64_t round, std::uint64_t salt) {
  std::uint64_t z =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) * 0x9e3779b97f4a7c15ull;
  z ^= (static_cast<std::uint64_t>(shape) + 1) * 0xbf58476d1ce4e5b9ull;
  z ^= static_cast<std::uint64_t>(round) * 0x94d049bb133111ebull;
  z ^= salt * 0x2545f4914f6cdd1dull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / 9007199254740992.0;
}

// What a camera sees at a distance: its basis and the half sizes of its view there.
struct View {
  engine::Vec3 eye, forward, right, up;
  engine::Quat facing;
  float tanHalf = 0, aspect = 1;

  engine::Vec3 at(float distance, float x, float y) const {
    return eye + forward * distance + right * x + up * y;
  }
  float halfHeight(float distance) const { return distance * tanHalf; }
  float halfWidth(float distance) const { return distance * tanHalf * aspect; }
};

}  // namespace

void Backdrop::onUpdate() {
  place(world().time().now());
}

void Backdrop::place(double seconds) {
  const engine::Camera* camera = engine::mainCamera(world());
  if (!camera) return;
  View view;
  const engine::Object& eye = camera->object();
  view.eye = eye.position();
  view.facing = eye.rotation();
  view.forward = view.facing.rotate({0, 0, 1});
  view.right = view.facing.rotate({1, 0, 0});
  view.up = view.facing.rotate({0, 1, 0});
  // The view's extent from the ray through the screen's top-right corner: on a screen of
  // another shape than the camera keeps, it shows more than its field of view, and so must
  // the sky.
  const engine::Vec2 screen = world().screenSize();
  const engine::Vec3 corner =
      view.facing.inverse().rotate(camera->screenPointToRay(screen, screen).direction);
  view.tanHalf = corner.z > 0 ? corner.y / corner.z
                              : std::tan(camera->fieldOfView * std::numbers::pi_v<float> / 360.0f);
  view.aspect = corner.z > 0 && corner.y > 0 ? corner.x / corner.y : 1;

  if (engine::Object* s = sky.get()) {
    // A little over the whole view, so that no edge shows at any aspect.
    s->setPosition(view.at(skyDistance, 0, 0));
    s->setRotation(view.facing);
    s->setLocalScale(
        {2.04f * view.halfWidth(skyDistance), 2.04f * view.halfHeight(skyDistance), 1});
  }

  const float nearHeight = 2 * view.halfHeight(nearDistance);
  if (shown_.size() != letters.size()) shown_.assign(letters.size(), 0);
  const std::size_t count = glows.size() + letters.size();
  for (std::size_t i = 0; i < count; ++i) {
    const bool glow = i < glows.size();
    engine::Object* shape = glow ? glows[i].get() : letters[i - glows.size()].get();
    if (!shape) continue;
    const float depth =
        nearDistance + (farDistance - nearDistance) * static_cast<float>(hashed(seed, i, 0, 1));
    const float size = nearHeight * (glow ? glowSize : letterSize) *
                       static_cast<float>(0.75 + 0.5 * hashed(seed, i, 0, 2));
    const float halfH = view.halfHeight(depth), halfW = view.halfWidth(depth);
    // Up from below the view to above it, then round again; the turn's corners clear the
    // edges both ways.
    const double travel = 2.0 * halfH + 1.5 * size;
    const double climbed = seconds * rise * (glow ? 0.5 : 1.0) + travel * hashed(seed, i, 0, 3);
    const double round = std::floor(climbed / travel);
    const auto y = static_cast<float>(climbed - round * travel - travel / 2);
    const auto lap = static_cast<std::int64_t>(round);
    const auto sway = static_cast<float>(std::sin(seconds * 0.23 + 1.9 * static_cast<double>(i)));
    const float x =
        halfW * (0.85f * static_cast<float>(2 * hashed(seed, i, lap, 4) - 1) + 0.05f * sway);
    shape->setPosition(view.at(depth, x, y));
    if (!glow) {
      const char capital = static_cast<char>('A' + static_cast<int>(26 * hashed(seed, i, lap, 5)));
      char& was = shown_[i - glows.size()];
      if (capital != was)
        if (auto* renderer = shape->get<engine::Renderer>()) {
          renderer->material.texture.assign("ghost_");
          renderer->material.texture.push_back(capital);
          was = capital;
        }
    }
    // Upright, facing the camera: a painter copies an upright picture as a rectangle, far
    // faster than a turned one.
    shape->setRotation(view.facing);
    shape->setLocalScale({size, size, 1});
  }
}

void Backdrop::reflect(engine::Reflector& r) {
  r.field("sky", sky);
  r.field("glows", glows);
  r.field("letters", letters);
  r.field("skyDistance", skyDistance);
  r.field("nearDistance", nearDistance);
  r.field("farDistance", farDistance);
  r.field("rise", rise);
  r.field("glowSize", glowSize);
  r.field("letterSize", letterSize);
  r.field("seed", seed);
}

}  // namespace game
