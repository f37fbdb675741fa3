#pragma once

#include "engine/core/component.h"

namespace game {

// The main menu's choices ("Intro"), also offered from the slicing field's menu: play the
// slicing field (the scene "Start"), play the letter wheel (the scene "Wheel"), or quit.
class MainMenu : public engine::Cloneable<MainMenu> {
 public:
  static constexpr std::string_view kTypeName = "MainMenu";

  virtual void playField();
  virtual void playWheel();
  virtual void QuitGame();

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
