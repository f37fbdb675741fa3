#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario/script_words.h"
#include "engine/core/math.h"
#include "engine/input/input.h"

namespace app {

class LocalGame;

// One thing the player or a script did between two frames: what a recording keeps and a
// replay does again. Its text form is the scenario line that does it ("down 270 480",
// "click Canvas/Play", "set int Coins 10", "type \"alice\"").
struct InputEvent {
  enum class Kind {
    Down,
    Move,
    Up,
    Key,
    Click,
    AdClose,
    AdFollow,
    SetInt,
    SetText,
    Focus,
    Scroll,
    Type
  };

  Kind kind = Kind::Down;
  engine::Vec2 position{};                             // Down, Move, Up: screen pixels
  engine::Input::Key key = engine::Input::Key::Enter;  // Key
  std::string name;         // Click: the object's name or path; SetInt, SetText: the store key
  std::int32_t number = 0;  // SetInt
  std::string text;         // SetText; Type: the characters, UTF-8
  bool focused = false;     // Focus: "focus gained" (true) or "focus lost"
  float notches = 0;        // Scroll: positive away from the player

  // Reads the words of one event line; throws ScriptError for anything else.
  static InputEvent parse(const std::vector<Word>& words);
  // Whether a line's first word starts an event.
  static bool startsEvent(const std::string& firstWord);
  std::string format() const;

  // Does it to the running game. `key f11` is also what the window does with it: full screen
  // toggled and the host told (GameHost::fullScreenChanged), so the player's setting flips.
  // A click that finds no button says what it found instead
  // ("no object named \"Play\""); a button that is not interactable (or not active) is a
  // click that does nothing, as for a player. `type` sends each character as a keyboard does:
  // the game's key for it, when it has one ("m", "-"), then the character.
  std::optional<std::string> apply(LocalGame& host) const;

  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// The key's name in scripts ("enter", "escape", "f11", "up", "pageup", ...).
const char* keyName(engine::Input::Key key);

// The game's key that a keyboard sends with a typed character ("m" and "M": Key::M, "=" and
// "+": Key::Plus), or none.
std::optional<engine::Input::Key> keyOfCharacter(std::string_view character);

}  // namespace app
