#include "game/look/splash_show.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace game {

namespace {

// How high above its resting place a tile starts, and how far a cut one falls, in the canvas's
// reference pixels: out of sight both ways.
constexpr float kDropHeight = 900;
constexpr float kFallDepth = 700;
constexpr float kBounceHeight = 26;
// The blade's head travels from this far left of the middle to as far right.
constexpr float kSweepReach = 700;

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

// Starts fast and settles: the ease of something arriving.
double easeOut(double u) {
  const double v = 1 - clamp01(u);
  return 1 - v * v * v;
}

engine::Color faded(engine::Color c, double alpha) {
  c.a *= static_cast<float>(clamp01(alpha));
  return c;
}

void moveRect(engine::Object& o, engine::Vec2 min, engine::Vec2 max, engine::Vec2 by) {
  auto& rect = o.require<engine::Rect>();
  rect.offsetMin = min + by;
  rect.offsetMax = max + by;
}

}  // namespace

void SplashShow::onStart() {
  start_ = world().time().now();
  tileRest_.clear();
  for (const engine::Ref& tile : tiles) {
    const auto& rect = tile->require<engine::Rect>();
    tileRest_.push_back({rect.offsetMin, rect.offsetMax, tile->require<engine::Image>().color});
  }
  const auto& bladeRect = blade->require<engine::Rect>();
  bladeRest_ = {bladeRect.offsetMin, bladeRect.offsetMax, blade->require<engine::Image>().color};
  const auto& taglineRect = tagline->require<engine::Rect>();
  taglineRest_ = {taglineRect.offsetMin, taglineRect.offsetMax,
                  tagline->require<engine::Text>().color};
  const auto& titleText = title->require<engine::Text>();
  titleColor_ = titleText.color;
  titleSize_ = titleText.fontSize;
  ready_ = true;
  show(0);
}

void SplashShow::onUpdate() {
  if (ready_) show(world().time().now() - start_);
}

void SplashShow::show(double t) {
  // The blade's head and the moment it passes a point of the row.
  const double sweep = (t - kSweepStart) / kSweep;
  const auto head = static_cast<float>(-kSweepReach + 2 * kSweepReach * clamp01(sweep));
  auto cutAt = [](float x) {
    return kSweepStart + kSweep * static_cast<double>((x + kSweepReach) / (2 * kSweepReach));
  };

  for (std::size_t i = 0; i < tiles.size() && i < tileRest_.size(); ++i) {
    engine::Object& tile = *tiles[i];
    const Rest& rest = tileRest_[i];
    const double dropped = t - kDropStagger * static_cast<double>(i);
    const double cut = t - cutAt((rest.min.x + rest.max.x) / 2);
    float y = 0, x = 0;
    double alpha = 1;
    if (dropped < kDrop) {
      // Falling, faster and faster, and fading in as it comes.
      const double u = clamp01(dropped / kDrop);
      y = kDropHeight * static_cast<float>(1 - u * u);
      alpha = clamp01(dropped / 0.08);
    } else if (dropped < kDrop + kBounce) {
      y = kBounceHeight * static_cast<float>(std::sin(3.14159265 * (dropped - kDrop) / kBounce));
    }
    if (cut > 0) {
      // Cut: down out of sight, drifting apart from its neighbours, fading.
      const double u = clamp01(cut / kFallAway);
      y = -kFallDepth * static_cast<float>(u * u);
      x = (i % 2 ? 60.0f : -60.0f) * static_cast<float>(u);
      alpha = 1 - u;
    }
    moveRect(tile, rest.min, rest.max, {x, y});
    tile.require<engine::Image>().color = faded(rest.color, alpha);
  }

  // The stroke trails its head: its right edge is the head.
  const float bladeWidth = bladeRest_.max.x - bladeRest_.min.x;
  moveRect(*blade, {head - bladeWidth, bladeRest_.min.y}, {head, bladeRest_.max.y}, {0, 0});
  const double bladeAlpha = sweep < 0 ? 0 : sweep <= 1 ? 1 : 1 - (t - kSweepStart - kSweep) / 0.12;
  blade->require<engine::Image>().color = faded(bladeRest_.color, bladeAlpha);

  auto& titleText = title->require<engine::Text>();
  const double titleIn = easeOut((t - kTitleStart) / kTitleIn);
  titleText.color = faded(titleColor_, t < kTitleStart ? 0 : titleIn);
  titleText.fontSize = titleSize_ * static_cast<float>(0.86 + 0.14 * titleIn);

  const double taglineIn = t < kTaglineStart ? 0 : easeOut((t - kTaglineStart) / kTaglineIn);
  moveRect(*tagline, taglineRest_.min, taglineRest_.max,
           {0, -30 * static_cast<float>(1 - taglineIn)});
  tagline->require<engine::Text>().color = faded(taglineRest_.color, taglineIn);
}

void SplashShow::reflect(engine::Reflector& r) {
  r.field("tiles", tiles);
  r.field("blade", blade);
  r.field("title", title);
  r.field("tagline", tagline);
}

}  // namespace game
