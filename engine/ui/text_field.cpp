#include "engine/ui/text_field.h"

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The bytes of the UTF-8 character that starts with `lead`, or 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Characters a line of text has no use for: the C0 controls, DEL and the C1 controls (which
// a keyboard never types but a script or a broken input method might).
bool isControl(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (lead < 0x20 || lead == 0x7F) return true;
  return lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

}  // namespace

std::size_t utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const std::size_t n = sequenceLength(static_cast<unsigned char>(text[0]));
  if (n == 0 || n > text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if (!isContinuation(static_cast<unsigned char>(text[i]))) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  const auto b1 = n > 1 ? static_cast<unsigned char>(text[1]) : 0;
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
  if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0) || (b0 == 0xF0 && b1 < 0x90) ||
      (b0 == 0xF4 && b1 >= 0x90))
    return 0;
  return n;
}

std::size_t utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if (!isContinuation(static_cast<unsigned char>(c))) ++count;
  return count;
}

bool TextField::focused() const {
  return world().ui().focusedField() == this;
}

void TextField::setText(std::string_view value) {
  text.clear();
  append(value);
  show();
}

void TextField::append(std::string_view typed) {
  std::size_t length = utf8Length(text);
  while (!typed.empty()) {
    const std::size_t n = utf8CharacterLength(typed);
    if (n == 0) {  // a stray byte: skipped, the rest may still be whole
      typed.remove_prefix(1);
      continue;
    }
    const std::string_view character = typed.substr(0, n);
    typed.remove_prefix(n);
    if (isControl(character)) continue;
    if (maxLength >= 0 && length >= static_cast<std::size_t>(maxLength)) return;
    text += character;
    ++length;
  }
}

bool TextField::eraseLast() {
  if (text.empty()) return false;
  std::size_t end = text.size() - 1;
  while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
  text.erase(end);
  return true;
}

void TextField::show() {
  const bool isFocused = focused();
  if (shown_ && shownFocused_ == isFocused && shownText_ == text) return;
  // Noted before the label is reached, so that a label without a Text is reported once, not
  // every frame.
  shown_ = true;
  shownFocused_ = isFocused;
  shownText_ = text;
  Text& out = label ? label->require<Text>() : object().require<Text>();
  const bool empty = text.empty();
  out.text = empty ? placeholder : text;
  if (isFocused) out.text.insert(empty ? 0 : out.text.size(), kCaret);
  out.color = empty ? placeholderColor : textColor;
}

void TextField::reflect(Reflector& r) {
  r.field("text", text);
  r.field("placeholder", placeholder);
  r.field("maxLength", maxLength);
  r.field("interactable", interactable);
  r.field("label", label);
  r.field("textColor", textColor);
  r.field("placeholderColor", placeholderColor);
  r.field("onSubmit", onSubmit);
  r.field("onCancel", onCancel);
  r.operation("focus", [this] { world().ui().focus(&object()); });
}

void runTextFields(World& world) {
  Ui& ui = world.ui();
  // A field hidden or made not interactable since the last frame is no longer being edited,
  // and is not again when it comes back.
  if (!ui.focusedField()) ui.focus(nullptr);
  if (TextField* field = ui.focusedField()) {
    const Input& input = world.input();
    // The characters and the keys in the order they came: "ab", Backspace, "c" is "ac".
    const std::string_view typed = input.textThisFrame();
    std::size_t taken = 0;
    bool editing = true;
    const auto& keys = input.keysThisFrame();
    for (std::size_t i = 0; i < keys.size() && editing; ++i) {
      const std::size_t at = input.textBeforeKey(i);
      field->append(typed.substr(taken, at - taken));
      taken = at;
      if (keys[i] == Input::Key::Backspace) {
        field->eraseLast();
      } else if (keys[i] == Input::Key::Enter || keys[i] == Input::Key::Escape) {
        // What comes after them in this frame was meant for the field too: it goes nowhere.
        editing = false;
        const bool submit = keys[i] == Input::Key::Enter;
        if (!submit) field->text = field->textBeforeEdit_;
        ui.focus(nullptr);
        ui.runBindings(*field, submit ? field->onSubmit : field->onCancel,
                       submit ? "onSubmit" : "onCancel");
      }
    }
    if (editing) field->append(typed.substr(taken));
  }
  for (Object* o : ui.elementsInDrawOrder())
    if (TextField* field = o->get<TextField>()) world.guard(*field, "show", [&] { field->show(); });
}

}  // namespace engine
