#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace game {

// Posts the cumulative score to the leaderboard once, on its object's first frame, if the
// player is signed in by then. A new object (after its scene loads again) posts once more.
class addGPS : public engine::Cloneable<addGPS> {
 public:
  static constexpr std::string_view kTypeName = "addGPS";

  addGPS();

  // The leaderboard that receives the score.
  std::string leaderboard;
  // 1 once the one-time report has run, whether or not it sent anything.
  std::int32_t monkey = 0;

  // The one-time report step.
  void onUpdate() override;
  // Reports "BestScore" to `leaderboard` when the player is signed in; otherwise does nothing.
  void addScoretoGPS();

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
