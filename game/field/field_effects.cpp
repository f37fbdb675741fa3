/*
 * Plays short timed effects over the game: a burst of sparks, coins flying to their counter,
 * points rising from a word and a shake of the camera. wordJudged() and tileCut() note start times
 * and places and switch pictures on; onUpdate() works out position, size and fading from the time
 * passed, then switches off what has finished. A negative start time marks an effect as idle. UI
 * positions are in this element's reference pixels, which toReference() makes from screen points.
 */
#include "game/field/field_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "game/state/keys.h"
#include "game/state/number_text.h"

namespace game {

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

// Puts a UI element's centre at a point of its parent, in reference pixels, at a size.
void place(engine::Object& element, engine::Vec2 centre, float size) {
  // With both anchors on the same corner, the offsets are plain coordinates: centre (100, 50) at
  // size 30 spans 85 to 115 and 35 to 65.
  auto& rect = element.require<engine::Rect>();
  rect.anchorMin = rect.anchorMax = {0, 0};
  rect.offsetMin = {centre.x - size / 2, centre.y - size / 2};
  rect.offsetMax = {centre.x + size / 2, centre.y + size / 2};
}

// Eases a share of an animation, 0..1, to a quick start and a soft landing.
float easeOut(float t) {
  // Halfway through the time, 0.75 of the way is done.
  return 1 - (1 - t) * (1 - t);
}

// The clamp makes a late frame give exactly 1, which callers test for to end an effect.
float share(double now, double start, double seconds) {
  return static_cast<float>(std::clamp((now - start) / seconds, 0.0, 1.0));
}

}  // namespace

// Null when no object has the tag or it lacks this component, so callers must check.
FieldEffects* FieldEffects::of(engine::World& world) {
  engine::Object* o = world.findWithTag(kTag);
  return o ? o->get<FieldEffects>() : nullptr;
}

void FieldEffects::onStart() {
  for (const engine::Ref& s : sparks) s->setActive(false);
  for (const engine::Ref& c : coins) c->setActive(false);
  // One flight per coin picture: both lists are used with the same index.
  flights_.assign(coins.size(), {});
  points->setActive(false);
}

engine::Vec2 FieldEffects::toReference(engine::Vec2 screen) const {
  const engine::ScreenRect r = world().ui().screenRect(object());
  const float scale = world().ui().scaleOf(object());
  // Also catches NaN, and avoids dividing by zero.
  if (!(scale > 0)) return {};
  return {(screen.x - r.x) / scale, (screen.y - r.y) / scale};
}

engine::Vec2 FieldEffects::centreOf(const engine::Ref& element) const {
  const engine::ScreenRect r = world().ui().screenRect(*element);
  return toReference({r.x + r.w / 2, r.y + r.h / 2});
}

void FieldEffects::wordJudged(std::string_view letters, std::int32_t madePoints) {
  rightWord->require<engine::Text>().setText(std::string(letters));
  wrongWord->require<engine::Text>().setText(std::string(letters));
  // A word without points sets the texts but starts neither the rise nor the shake.
  if (madePoints <= 0) return;
  const double now = world().time().now();
  points->require<engine::Text>().setText("+" + grouped(madePoints));
  riseStart_ = now;
  // Taken once, so the points rise from here even if the word moves afterwards.
  riseFrom_ = centreOf(word);
  points->setActive(true);
  if (letters.size() >= kShakeLetters) {
    shakeStart_ = now;
    // Longer words shake a little harder, up to 21 reference pixels (10 on a 540 px screen).
    const auto beyond =
        static_cast<float>(std::min<std::size_t>(letters.size(), 10) - kShakeLetters);
    // The scale turns reference pixels into screen pixels. kShakeLetters must not exceed 10, or
    // the unsigned subtraction above would wrap.
    shakeSize_ = (6 + 3 * beyond) * world().ui().scaleOf(object());
  }
}

void FieldEffects::tileCut(engine::Vec3 where, bool coin) {
  const engine::Camera* camera = engine::mainCamera(world());
  if (!camera) return;
  const engine::Vec3 p = camera->worldToScreen(where, world().screenSize());
  const engine::Vec2 at = toReference({p.x, p.y});
  const double now = world().time().now();
  // There is one set of sparks, so a new cut restarts the burst at its own place.
  burstStart_ = now;
  burstAt_ = at;
  for (const engine::Ref& s : sparks) s->setActive(true);
  if (!coin || coins.empty()) return;
  // A coin still on its way lands at once when its picture is needed again.
  Flight& flight = flights_[nextCoin_];
  if (flight.start >= 0) land(coins[nextCoin_], flight);
  flight = {now, at};
  coins[nextCoin_]->setActive(true);
  // Pictures are used in turn, so the next one taken is the one launched longest ago.
  nextCoin_ = (nextCoin_ + 1) % coins.size();
}

void FieldEffects::land(const engine::Ref& coinPicture, Flight& flight) {
  flight.start = -1;
  coinPicture->setActive(false);
  // The total is read from the store on landing, so it is right even when several coins were
  // earned in the meantime.
  coinCount->require<engine::Text>().setText("Coins: " +
                                             grouped(world().store().getInt(keys::kCoins)));
}

void FieldEffects::onUpdate() {
  const double now = world().time().now();
  if (burstStart_ >= 0) {
    const float t = share(now, burstStart_, kBurstSeconds);
    const auto n = static_cast<float>(sparks.size());
    for (std::size_t i = 0; i < sparks.size(); ++i) {
      // The sparks share a full circle evenly, turned by a quarter step: with 8, the first lies at
      // 11.25 degrees.
      const float angle = kTau * (static_cast<float>(i) + 0.25f) / n;
      // From the tile's edge outwards, shrinking as they go.
      const float reach = 50 + 110 * easeOut(t);
      place(*sparks[i],
            {burstAt_.x + reach * std::cos(angle), burstAt_.y + reach * std::sin(angle)},
            30 * (1 - 0.5f * t));
      sparks[i]->require<engine::Image>().color.a = 1 - t;
    }
    if (t >= 1) {
      burstStart_ = -1;
      for (const engine::Ref& s : sparks) s->setActive(false);
    }
  }
  for (std::size_t i = 0; i < flights_.size(); ++i) {
    Flight& flight = flights_[i];
    if (flight.start < 0) continue;
    const float t = share(now, flight.start, kCoinSeconds);
    // Found anew each frame, so the coin still arrives if the counter moves.
    const engine::Vec2 to = centreOf(coinCount);
    const float e = easeOut(t);
    // A little arc on the way, up before it goes across.
    const float lift = 120 * std::sin(std::numbers::pi_v<float> * t);
    // The path is eased but size and arc follow plain time: at half time the coin is 0.75 of the
    // way across, at the top of its arc and 65 wide. The lift is back to nothing at the end.
    place(*coins[i],
          {flight.from.x + (to.x - flight.from.x) * e,
           flight.from.y + (to.y - flight.from.y) * e + lift},
          80 - 30 * t);
    if (t >= 1) land(coins[i], flight);
  }
  if (riseStart_ >= 0) {
    const float t = share(now, riseStart_, kRiseSeconds);
    // Rises from 60 below the word's centre to 140 above it.
    place(*points, {riseFrom_.x, riseFrom_.y - 60 + 200 * easeOut(t)}, 400);
    // Opaque for the first 0.6 of the time, then fading evenly: at 0.8 the alpha is 0.5.
    points->require<engine::Text>().color.a = t < 0.6f ? 1 : 1 - (t - 0.6f) / 0.4f;
    if (t >= 1) {
      riseStart_ = -1;
      points->setActive(false);
    }
  }
  if (shakeStart_ >= 0) {
    engine::Camera* camera = engine::mainCamera(world());
    const float t = share(now, shakeStart_, kShakeSeconds);
    // Squared so that the shake dies away quickly: a quarter of its size is left at half time.
    const float size = shakeSize_ * (1 - t) * (1 - t);
    if (camera)
      camera->paintOffset =
          t >= 1 ? engine::Vec2{}
                 : engine::Vec2{size * std::sin(kTau * 9 * t), size * std::cos(kTau * 7 * t)};
    // Outside the camera test, so the shake also runs out while there is no camera.
    if (t >= 1) shakeStart_ = -1;
  }
}

// Only the scene's references are registered, not the running timers or flights.
void FieldEffects::reflect(engine::Reflector& r) {
  r.field("word", word);
  r.field("points", points);
  r.field("sparks", sparks);
  r.field("coins", coins);
  r.field("coinCount", coinCount);
  r.field("rightWord", rightWord);
  r.field("wrongWord", wrongWord);
}

}  // namespace game
