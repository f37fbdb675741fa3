#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace game {

// The letter wheel: five letter slots of which the first three, four or five are in play, a
// count button that cycles that number (3X, 4X, 5X), an arm that deals a new round, a word
// button that hands the word the slots spell to the word judging on the object tagged
// "MainCamera", the wheel score and the end menu, and the tint of the last judgement on the
// images tagged "colorlvl".
//
// The count in play lives in the store ("letters", with "nmbrAdder" the count the next change
// selects), both set back to 3 whenever the scene starts. Letter slot k is the parent object of
// `LetObj[k-1]`: it carries a Button (and, for spinning, a WheelSlot); `LetObj[k-1]` carries
// the Text that shows the slot's letter. The count button is the parent of `nmbr` and carries a
// Button and an Image; `wordButton`, `playButton` and `coinButton` carry an Image (the word
// button a Button too). Every operation is virtual and the class's own calls go through them;
// a missing reference or component stops the operation at the step that reaches for it, with
// the engine's fault report.
class randLetter : public engine::Cloneable<randLetter> {
 public:
  static constexpr std::string_view kTypeName = "randLetter";

  // --- fields, in the class's declaration order -----------------------------------------
  // The judging's markers, hidden when a new round begins.
  engine::Ref wrong;
  engine::Ref right;
  // The last word handed to the judging, lower-cased.
  std::string doneWord = "nada";
  // The letter texts of the five slots, slot 1 first.
  std::vector<engine::Ref> LetObj = std::vector<engine::Ref>(5);
  // A clip name; nothing plays it.
  std::string playSound;
  engine::Ref wordButton;
  // Text: "Score: " and the wheel score.
  engine::Ref ScoreText;
  // The end menu, shown while the wheel score is 0 or less.
  engine::Ref MenuDeath;
  // Text: "3X", "4X" or "5X"; its parent is the count button.
  engine::Ref nmbr;
  // Text: "Best Score: " and the cumulative score, in the end menu.
  engine::Ref bestScore;
  // "A" to "Z" at 0 to 25, filled by the load step.
  std::vector<std::string> LetterArray;
  // Carries the Animation with the clip "arm".
  engine::Ref arm;

 private:
  // The colour of the last judgement shown by wheel(); fully transparent black before any.
  engine::Color colorNow{0, 0, 0, 0};

 public:
  // The "colorlvl" images the last wheel() found.
  std::vector<engine::Ref> respawns;
  engine::Ref playButton;
  engine::Ref coinButton;
  // The fixed tints secondWheel() gives the word button, the count button, playButton and
  // coinButton.
  engine::Color color1{0.2f, 0.3f, 0.4f, 0.5f};
  engine::Color color2{0.2f, 0.3f, 0.4f, 0.5f};
  engine::Color color3{0.2f, 0.3f, 0.4f, 0.5f};
  engine::Color color4{0.2f, 0.3f, 0.4f, 0.5f};

  // --- steps and operations, in the order of their slots ----------------------------------
  // Scene start: word button off, the count back to 3 ("3X", slots 4 and 5 hidden), the end
  // menu when the wheel score is 0 or less, the arm at rest, "volume" 1.
  void onStart() override;
  // Begins a round: word button on, the scores shown (Charge), count button off.
  virtual void randomLetter();
  // Submits the word of slots 1 to "letters" as they show it, lower-cased, to the judging;
  // ends the round: count button on, all five slot buttons and the word button off.
  virtual void YesButton();
  // Puts the count "nmbrAdder" holds (3, 4 or 5) in force and advances it; any other stored
  // value changes nothing.
  virtual void NumberOfLetters();
  // Shows the wheel score, and the end menu with the cumulative score while it is 0 or less.
  virtual void Charge();
  // The wheel score becomes 100 and the scene "Start" loads.
  virtual void newGame();
  // One capital letter drawn with the letter tiles' weights (E the commonest, Q and J the
  // rarest). Changes nothing.
  virtual std::string LetterSelection();
  // A new round, bound to the arm: the markers hidden, randomLetter, the arm's pull, and a
  // fresh letter dealt into every slot in play (dealLetters).
  virtual void reLoad();
  // The scene "Intro" (the main menu) loads.
  virtual void menu();
  // Tints every active "colorlvl" image green after a valid word, red after an invalid one
  // (another flag value keeps the last colour), then secondWheel.
  virtual void wheel();
  // The word button, the count button, playButton and coinButton take color1 to color4.
  virtual void secondWheel();
  // Fills LetterArray.
  void onLoad() override;

  // Deals a round: slots 1 to "letters" each have their button made interactable and spin to
  // a new weighted letter (their WheelSlot). Called by reLoad.
  virtual void dealLetters();

  void reflect(engine::Reflector& r) override;

  // For tests and dumps: the colour wheel() last gave the "colorlvl" images.
  const engine::Color& currentColor() const { return colorNow; }
};

}  // namespace game
