#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// The primary pointer (left mouse button or a finger) as the game sees it in one frame:
// held, pressed this frame, released this frame, and its position in screen pixels with the
// origin at the bottom left; the keys pressed and how far the scroll wheel turned since the
// last frame. A front end or a script feeds raw events between frames.
class Input {
 public:
  // Minus, Plus, M and L are the settings screen's: volume down and up, mute, letter size.
  // Backspace takes back the last character typed into a text field (and the last letter of the
  // field's word); Delete clears the word.
  enum class Key {
    Enter,
    Escape,
    F11,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Minus,
    Plus,
    M,
    L,
    Backspace,
    Delete
  };
  // Every key's name as scene files and scripts give it, in the order of Key.
  static constexpr std::string_view kKeyNames[] = {
      "enter", "escape", "f11",  "up", "down", "pageup",    "pagedown", "home",
      "end",   "minus",  "plus", "m",  "l",    "backspace", "delete"};
  static std::string_view keyName(Key key);
  // The key of that name, or none.
  static std::optional<Key> keyNamed(std::string_view name);

  void pointerDown(Vec2 position);
  void pointerMove(Vec2 position);
  void pointerUp(Vec2 position);
  void keyPressed(Key key) {
    keys_.push_back(key);
    keyTextAt_.push_back(text_.size());
    keyboardUsed_ = true;
  }
  // The wheel turned by `notches`: positive away from the player (the content moves to show
  // what lies above), negative towards; a fraction for a smooth wheel or a touch pad. Turns
  // between two frames add up.
  void scrolled(float notches) { scroll_ += notches; }
  // Characters typed (UTF-8), as the keyboard's layout makes them: what a text field takes.
  // A front end sends them besides the keys above (typing "m" is both Key::M and "m").
  void typed(std::string_view text) {
    text_ += text;
    if (!text.empty()) keyboardUsed_ = true;
  }
  // Whether the player has used a keyboard since the game began (a key or a character): the
  // screens show their keys' hints from then on; a phone's player never sees them.
  bool keyboardUsed() const { return keyboardUsed_; }
  void restoreKeyboardUsed(bool used) { keyboardUsed_ = used; }

  // Called by the world at the start of a frame: turns the events since the last frame into
  // this frame's state.
  void beginFrame();

  bool held() const { return held_; }
  // Whether the pointer is down now, as the events since the last frame left it.
  bool down() const { return down_; }
  // Puts the pointer where it was between two frames of another game: at `position`, down or
  // not, with nothing pressed or released since (a replay starting in the middle of a game).
  void restorePointer(Vec2 position, bool down) {
    position_ = position;
    down_ = down;
  }
  bool pressed() const { return pressed_; }
  bool released() const { return released_; }
  Vec2 position() const { return position_; }
  const std::vector<Key>& keysThisFrame() const { return frameKeys_; }
  // The notches the wheel turned since the last frame (0 when it did not).
  float scrollThisFrame() const { return frameScroll_; }
  // The characters typed since the last frame, in order.
  const std::string& textThisFrame() const { return frameText_; }
  // The bytes of textThisFrame() typed before key `index` of keysThisFrame() was pressed, so
  // that a text field takes "ab", Backspace, "c" as "ac" however many come in one frame.
  std::size_t textBeforeKey(std::size_t index) const { return frameKeyTextAt_[index]; }

 private:
  bool down_ = false;  // raw state now
  bool sawDown_ = false;
  bool sawUp_ = false;
  std::vector<Key> keys_;
  std::vector<std::size_t> keyTextAt_;  // text_'s size as each key came
  float scroll_ = 0;
  std::string text_;
  bool keyboardUsed_ = false;

  bool held_ = false;
  bool pressed_ = false;
  bool released_ = false;
  Vec2 position_{};
  std::vector<Key> frameKeys_;
  std::vector<std::size_t> frameKeyTextAt_;
  float frameScroll_ = 0;
  std::string frameText_;
};

}  // namespace engine
