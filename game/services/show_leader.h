#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace game {

// The menu's way to the game services' screens: the leaderboard, and the achievements, which
// it first grants for every threshold that the cumulative score has reached. Neither looks at
// whether the player is signed in; that is the client's affair.
class showLeader : public engine::Cloneable<showLeader> {
 public:
  static constexpr std::string_view kTypeName = "showLeader";
  static constexpr double kUnlocked = 100.0;

  showLeader();

  std::string leaderboardN;  // the leaderboard whose screen Leaderboard shows
  std::string Ach1;          // granted at a cumulative score of 50
  std::string Ach2;          // 100
  std::string Ach3;          // 250
  std::string Ach4;          // 500
  std::string Ach5;          // 1000

  // For a button: shows the leaderboard screen for `leaderboardN`.
  void Leaderboard();
  // For a button: reports every achievement whose threshold "BestScore" (read afresh for each)
  // has reached, Ach1 to Ach5 in order, then shows the achievements screen whatever the score.
  void Achievements();

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
