#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/sequence.h"

namespace game {

// One letter slot of the letter wheel, on the slot's button object. spin() draws the slot's
// next letter from the wheel's weighted draw, plays `spinSound` through the object's
// AudioSource and rolls the letter text through the alphabet, dimmed to `spinColor`, one
// letter every `stepTime` seconds of game time, until after `spinTime` it settles on the drawn
// letter in its own colour. The word button reads the text as it stands: when the round ends
// during a roll (the slot's button is no longer interactable) the roll stops on the letter it
// shows, which is the one that was judged. A new spin takes over from a running one; hiding
// the slot ends its roll.
class WheelSlot : public engine::Cloneable<WheelSlot> {
 public:
  static constexpr std::string_view kTypeName = "WheelSlot";

  // The object carrying the randLetter whose LetterSelection() draws the letters.
  engine::Ref wheel;
  // The object carrying the slot's letter Text.
  engine::Ref face;
  std::string spinSound = "cut";
  float spinTime = 0.4f;
  float stepTime = 0.05f;
  engine::Color spinColor{0.55f, 0.58f, 0.66f, 1};

  virtual void spin();
  void onDisable() override;

  void reflect(engine::Reflector& r) override;

  // Whether a roll is under way.
  bool rolling() const { return rolling_; }

 private:
  engine::Sequence roll(std::uint64_t serial, std::string settle);
  void settle(const std::string& letter);

  std::uint64_t serial_ = 0;
  bool rolling_ = false;
  engine::Color restColor_{};
};

}  // namespace game
