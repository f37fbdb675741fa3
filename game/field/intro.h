#pragma once

#include "engine/core/component.h"
#include "engine/core/sequence.h"

namespace game {

// The splash: two seconds of game time after its scene starts, it loads the play scene.
class intro : public engine::Cloneable<intro> {
 public:
  static constexpr std::string_view kTypeName = "intro";
  static constexpr double kWait = 2.0;

  void onStart() override;
  virtual void playgame();

  void reflect(engine::Reflector& r) override;

 private:
  engine::Sequence splash();
};

}  // namespace game
