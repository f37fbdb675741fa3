#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace game {

// A letter tile flung up by the launcher. When created it fills its letter table; when it
// starts it draws its letter by weight, shows the letter's texture (LetterBox's name with the
// player's letter size appended, PlayerSettings::letterTextureSuffix: "letter_A_large"; the
// collider stays the same whatever the size), pays one
// box and asks the launcher to check the boxes; while it flies it tracks whether the pointer
// is held; the blade touching it while the pointer is held cuts it (the letter goes onto the
// word label, a coin may drop, it falls apart into two coloured halves); below the field it
// destroys itself.
//
// `letter` and `letter1` are this behaviour with the 26-letter and the 8-letter draw.
class LetterTile : public engine::Behaviour {
 public:
  // For fault messages about "a tile of either kind".
  static constexpr std::string_view kTypeName = "letter tile";

  // "a" means no letter has been chosen yet: the tile draws one when it starts.
  std::string letter = "a";
  std::vector<std::string> LetterBox;  // textures, A at 0 to Z at 25
  std::vector<std::string> LetterArray;
  std::string pinLetter;
  float ch = 0;
  std::string boardSound;
  std::string coinSound;
  float volume = 0;
  engine::Ref t1;
  engine::Ref t2;
  engine::Ref coin;
  std::int32_t monkeyDone = 0;
  // The colours a cut tile's halves (and changeColor) draw from, one at random each; the
  // scene file's tile templates list them.
  std::vector<engine::Color> colorsList = {
      {0, 0, 1, 1},                            // blue
      {0, 1, 1, 1},                            // cyan
      {0, 1, 0, 1},                            // green
      {1, 0, 1, 1},                            // magenta
      {1, 0, 0, 1},                            // red
      {1, 1, 1, 1},                            // white
      {1, 235.0f / 255.0f, 4.0f / 255.0f, 1},  // the game's yellow, not pure yellow
  };

  void onStart() override;
  virtual std::string LetterSelection();
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  virtual void changeColor();
  void onLoad() override;

  void reflect(engine::Reflector& r) override;

 protected:
  LetterTile() = default;
  LetterTile(const LetterTile& other) = default;

  // The class's weighted table: the range of the draw and the letter index for a value.
  virtual std::int32_t drawRange() const = 0;
  virtual int letterIndexFor(std::int32_t r) const = 0;
};

// The 26-letter tile.
class letter : public engine::Cloneable<letter, LetterTile> {
 public:
  static constexpr std::string_view kTypeName = "letter";

 protected:
  std::int32_t drawRange() const override;
  int letterIndexFor(std::int32_t r) const override;
};

// The 8-letter tile (E, T, A, O, I, N, S, R). A draw of one of the seven values its table
// leaves out gives a blank tile: no letter, the template's own face, and it adds nothing to
// the word when cut; it still pays its box.
class letter1 : public engine::Cloneable<letter1, LetterTile> {
 public:
  static constexpr std::string_view kTypeName = "letter1";

 protected:
  std::int32_t drawRange() const override;
  int letterIndexFor(std::int32_t r) const override;
};

}  // namespace game
