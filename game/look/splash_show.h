#pragma once

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace game {

// The splash's title, played out over its two seconds (intro::kWait): the `tiles` (UI images of
// the name's letter tiles, left to right, laid out where they come to rest) drop in one after
// another and bounce; the `blade` (a UI image of a blade stroke) sweeps across the row and cuts
// each tile as it passes, and the cut tiles fall away; then the `title` Text fades in where the
// tiles were, growing to its size, and the `tagline` Text rises in under it. From then on all
// stands still until the splash moves on.
//
// It follows the game clock from its start step (`show`), and only moves and fades what it is
// given: the scene, its timing and what comes after it are the intro's.
class SplashShow : public engine::Cloneable<SplashShow> {
 public:
  static constexpr std::string_view kTypeName = "SplashShow";

  // The moments of the show, in seconds from its start.
  static constexpr double kDropStagger = 0.06;  // between one tile's drop and the next's
  static constexpr double kDrop = 0.34;         // a tile's fall
  static constexpr double kBounce = 0.16;       // its bounce after landing
  static constexpr double kSweepStart = 1.0;    // the blade enters on the left
  static constexpr double kSweep = 0.28;        // and is out on the right
  static constexpr double kFallAway = 0.45;     // a cut tile's fall out of sight
  static constexpr double kTitleStart = 1.12;
  static constexpr double kTitleIn = 0.38;
  static constexpr double kTaglineStart = 1.4;
  static constexpr double kTaglineIn = 0.35;

  std::vector<engine::Ref> tiles;
  engine::Ref blade;
  engine::Ref title;
  engine::Ref tagline;

  void onStart() override;
  void onUpdate() override;
  // Shows the moment `seconds` after the show's start.
  void show(double seconds);

  void reflect(engine::Reflector& r) override;

 private:
  struct Rest {
    engine::Vec2 min, max;
    engine::Color color;
  };
  // Where each part rests as the scene lays it out, read at the start step.
  std::vector<Rest> tileRest_;
  Rest bladeRest_{}, taglineRest_{};
  engine::Color titleColor_{};
  float titleSize_ = 0;
  double start_ = 0;
  bool ready_ = false;
};

}  // namespace game
