#pragma once

#include "engine/core/component.h"

namespace game {

// The main menu's choices ("Intro"), also offered from the slicing field's menu: play the
// slicing field (the scene "Start"), play the letter wheel (the scene "Wheel"), or quit; and
// the screens both menus lead to: the word book ("Book"), the settings ("Settings") and the
// first-run guide over the slicing field, which `goBack` leaves for the scene they were
// opened from.
class MainMenu : public engine::Cloneable<MainMenu> {
 public:
  static constexpr std::string_view kTypeName = "MainMenu";

  virtual void playField();
  virtual void playWheel();
  // The daily challenge's screen ("Daily").
  virtual void openDaily();
  virtual void QuitGame();
  virtual void openBook();
  virtual void openSettings();
  // Marks the guide as not seen and opens the slicing field, which shows it over the field.
  virtual void howToPlay();
  // The scene this one was opened from; the main menu when there is none.
  virtual void goBack();

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
