#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace game {

// How the field answers the player, drawn and nothing more: on the play scene's UI object
// tagged "Effects" (a rect filling the canvas), with a few pictures and labels of its own that
// it moves and fades by game time, so they stand still while the game is paused.
//  - a cut throws a short burst of sparks from the tile;
//  - a caught coin's picture flies from the tile to the HUD's coin count, which then shows
//    the coins the store holds;
//  - a new word's points rise from the word and fade, and a long new word shakes the field's
//    painting a little (the camera's paint offset: the blade's rays never move);
//  - the tick and the cross show the word that was judged beside them.
// It reads the rules' state and never changes it, and draws no random numbers.
class FieldEffects : public engine::Cloneable<FieldEffects> {
 public:
  static constexpr std::string_view kTypeName = "FieldEffects";
  static constexpr std::string_view kTag = "Effects";

  static constexpr double kBurstSeconds = 0.35;
  static constexpr double kCoinSeconds = 0.6;
  static constexpr double kRiseSeconds = 1.0;
  static constexpr double kShakeSeconds = 0.4;
  // A new word of this many letters or more shakes the field.
  static constexpr std::size_t kShakeLetters = 5;

  // Editor-set references.
  engine::Ref word;                 // the word label: the points rise from it
  engine::Ref points;               // a Text: "+40"
  std::vector<engine::Ref> sparks;  // small images, thrown out together at a cut
  std::vector<engine::Ref> coins;   // coin pictures, one a flight
  engine::Ref coinCount;            // the HUD's coin label
  engine::Ref rightWord;            // Texts beside the tick and the cross
  engine::Ref wrongWord;

  // The judged word as it was cut (its letters), and the points it made (0: none).
  virtual void wordJudged(std::string_view letters, std::int32_t madePoints);
  // A tile was cut at this point of the world; `coin`: it dropped a coin.
  virtual void tileCut(engine::Vec3 where, bool coin);

  void onStart() override;
  void onUpdate() override;
  void reflect(engine::Reflector& r) override;

  // The behaviour on the scene's "Effects" object, or null where the scene has none.
  static FieldEffects* of(engine::World& world);

 private:
  struct Flight {
    double start = -1;  // below 0: not flying
    engine::Vec2 from;  // in the canvas's reference pixels
  };

  // A point on the screen in this rect's reference pixels, and back.
  engine::Vec2 toReference(engine::Vec2 screen) const;
  engine::Vec2 centreOf(const engine::Ref& element) const;
  // The coin's picture has reached the HUD: the count shows what the store holds.
  void land(const engine::Ref& coinPicture, Flight& flight);

  double burstStart_ = -1;
  engine::Vec2 burstAt_;
  std::vector<Flight> flights_;
  std::size_t nextCoin_ = 0;
  double riseStart_ = -1;
  engine::Vec2 riseFrom_;
  double shakeStart_ = -1;
  float shakeSize_ = 0;  // screen pixels
};

}  // namespace game
