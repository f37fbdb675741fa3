#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/input.h"

namespace engine {

class World;

// A line the player types into: a server's address, a name, a code.
//
// Focus: at most one field of a world is being edited at a time (Ui::focusedField). A press on
// a field that is active and interactable focuses it; a press anywhere else ends its editing
// and keeps what was typed; Ui::focus, or the field's "focus" operation from a button, focuses
// one from code. A field that becomes inactive or not interactable loses the focus.
//
// Editing, once a frame while focused (runTextFields): the characters typed this frame
// (Input::textThisFrame) are added at the end, up to maxLength characters (code points; a
// character past it, and any control character, is dropped); Backspace takes off the last
// character, all of its UTF-8 bytes; Enter ends editing and runs onSubmit, Escape ends it,
// puts back the text the field had when editing began and runs onCancel. A binding reads the
// field's `text`.
//
// Keys: while a field is focused it takes every key but F11 (the window's own), so typing
// "m" or "-" into it does not also press the buttons whose KeyShortcut those keys are, and
// Enter or Escape do not also press a screen's OK or BACK.
//
// Display: the Text of `label` (the field's own object when unset) shows the text, in
// textColor, or the placeholder, in placeholderColor, when the text is empty; while the field
// is focused a caret follows what is shown. The Text's own font size, alignment and overflow
// apply ("tail" keeps the end of a long text in view).
class TextField : public Cloneable<TextField, Component> {
 public:
  static constexpr std::string_view kTypeName = "TextField";
  static constexpr std::string_view kCaret = "|";

  std::string text;
  std::string placeholder;
  std::int32_t maxLength = 64;
  bool interactable = true;
  Ref label;
  Color textColor{1, 1, 1, 1};
  Color placeholderColor{1, 1, 1, 0.45f};
  std::vector<Binding> onSubmit;
  std::vector<Binding> onCancel;

  // Replaces the text (cut to maxLength characters) and shows it at once.
  void setText(std::string_view value);
  bool focused() const;

  // Whether a focused field keeps the key from the screen's key shortcuts.
  static bool takesKey(Input::Key key) { return key != Input::Key::F11; }

  // Writes the label when what it should show differs from what it was last given. Throws a
  // Fault when the label has no Text.
  void show();

  void reflect(Reflector& r) override;

 private:
  friend class Ui;
  friend void runTextFields(World& world);

  // Adds typed characters, as far as they are whole, printable and within maxLength.
  void append(std::string_view typed);
  // Takes off the last character. Returns whether there was one.
  bool eraseLast();

  std::string textBeforeEdit_;  // what Escape puts back
  // What the label was last given, so that an unchanged field writes nothing.
  std::string shownText_;
  bool shownFocused_ = false;
  bool shown_ = false;
};

// The characters in a UTF-8 text (its code points); a stray byte counts as one.
std::size_t utf8Length(std::string_view text);
// The bytes of the whole, well-formed UTF-8 character that starts `text`, or 0 (an empty
// text, a stray or missing byte, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t utf8CharacterLength(std::string_view text);

// Step 4 of the frame, after the key shortcuts and before the pointer: the focused field takes
// this frame's typing and its keys (see TextField), and every active field's label is brought
// up to date.
void runTextFields(World& world);

}  // namespace engine
