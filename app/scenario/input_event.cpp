/*
 * Converts player input between three forms: the words of a script line, an InputEvent value and
 * calls on a running LocalGame. parse picks a branch by the first word and fills the fields that
 * kind uses, format writes those fields back as a line, and apply does the event to the host. A
 * new kind therefore needs a word in startsEvent, a branch in parse and a case in both switches. A
 * malformed line leaves parse as a ScriptError, while a click that finds no button is a message
 * returned by apply.
 */
#include "app/scenario/input_event.h"

#include <iterator>

#include "app/local_game.h"
#include "engine/ui/button.h"
#include "engine/ui/text_field.h"

namespace app {

namespace {

// The count includes the verb, so "scroll 2" has 2 words. The branches of parse index their
// arguments only after this check or a size test of their own.
void needWords(const std::vector<Word>& words, std::size_t count, const char* usage) {
  if (words.size() != count) throw ScriptError(std::string("expected \"") + usage + "\"");
}

// Every key's name, joined: "enter, escape, ... or end".
std::string keyList(const char* separator, const char* last) {
  std::string list;
  const std::size_t n = std::size(engine::Input::kKeyNames);
  for (std::size_t i = 0; i < n; ++i) {
    // The conditional is evaluated before the +=, so the final name gets `last` in front of it
    // instead of `separator`: names a, b, c with ", " and " or " give "a, b or c".
    if (i > 0) list += i + 1 == n ? last : separator;
    list += engine::Input::kKeyNames[i];
  }
  return list;
}

// The UTF-8 characters of a text, each whole; throws ScriptError for a text that is not UTF-8
// or holds a control character (Enter, Tab and the others are keys, not text).
std::vector<std::string_view> charactersOf(std::string_view text) {
  // The views point into the caller's text, which must outlive the result; remove_prefix below
  // shortens only the local view.
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t n = engine::utf8CharacterLength(text);
    if (n == 0) throw ScriptError("type: the text is not UTF-8");
    // Where char is signed, a lead byte such as 0xC3 would be negative and pass for a control
    // character in the test below; as unsigned char it is 195.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x20 || lead == 0x7F)
      throw ScriptError("type: a control character is a key, not text (\"key enter\")");
    out.push_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace

std::optional<engine::Input::Key> keyOfCharacter(std::string_view c) {
  using Key = engine::Input::Key;
  if (c == "m" || c == "M") return Key::M;
  if (c == "l" || c == "L") return Key::L;
  if (c == "-") return Key::Minus;
  if (c == "+" || c == "=") return Key::Plus;
  return std::nullopt;
}

const char* keyName(engine::Input::Key key) {
  // The names are string literals, so each view ends in a terminating zero.
  return engine::Input::keyName(key).data();
}

bool InputEvent::startsEvent(const std::string& w) {
  return w == "down" || w == "move" || w == "up" || w == "key" || w == "click" || w == "ad" ||
         w == "set" || w == "focus" || w == "scroll" || w == "type";
}

InputEvent InputEvent::parse(const std::vector<Word>& words) {
  InputEvent e;
  // An empty line gives an empty verb, which matches no branch and ends in the ScriptError at the
  // bottom. The conditional makes a temporary string, and binding it to a const reference keeps it
  // alive for the whole function.
  const std::string& verb = words.empty() ? std::string() : words[0].text;
  if (verb == "down" || verb == "move" || verb == "up") {
    needWords(words, 3, (verb + " X Y").c_str());
    e.kind = verb == "down" ? Kind::Down : verb == "move" ? Kind::Move : Kind::Up;
    e.position = {parseFloat(words[1], "x"), parseFloat(words[2], "y")};
  } else if (verb == "key") {
    needWords(words, 2, ("key " + keyList("|", "|")).c_str());
    e.kind = Kind::Key;
    const std::string& k = words[1].text;
    const std::optional<engine::Input::Key> key = engine::Input::keyNamed(k);
    if (!key) throw ScriptError("key: expected " + keyList(", ", " or ") + ", found \"" + k + "\"");
    e.key = *key;
  } else if (verb == "type") {
    needWords(words, 2, "type \"TEXT\"");
    e.kind = Kind::Type;
    e.text = words[1].text;
    if (e.text.empty()) throw ScriptError("type: expected a text to type, found \"\"");
    // Called for its exceptions alone: the list is dropped, but bad UTF-8 or a control character
    // is reported while the line is read and not when apply plays it.
    charactersOf(e.text);
  } else if (verb == "scroll") {
    needWords(words, 2, "scroll NOTCHES");
    e.kind = Kind::Scroll;
    e.notches = parseFloat(words[1], "notches");
  } else if (verb == "click") {
    needWords(words, 2, "click NAME-OR-PATH");
    e.kind = Kind::Click;
    e.name = words[1].text;
  } else if (verb == "ad") {
    needWords(words, 2, "ad close|follow");
    if (words[1].text == "close")
      e.kind = Kind::AdClose;
    else if (words[1].text == "follow")
      e.kind = Kind::AdFollow;
    else
      throw ScriptError("ad: expected close or follow, found \"" + words[1].text + "\"");
  } else if (verb == "set") {
    // The size test comes first because a lone "set" has no words[1]; it falls through to the
    // message that names both forms.
    if (words.size() >= 2 && words[1].text == "int") {
      needWords(words, 4, "set int KEY NUMBER");
      e.kind = Kind::SetInt;
      e.name = words[2].text;
      e.number = parseInt32(words[3], "set int");
    } else if (words.size() >= 2 && words[1].text == "text") {
      needWords(words, 4, "set text KEY \"TEXT\"");
      e.kind = Kind::SetText;
      e.name = words[2].text;
      e.text = words[3].text;
    } else {
      throw ScriptError("expected \"set int KEY NUMBER\" or \"set text KEY \"TEXT\"\"");
    }
  } else if (verb == "focus") {
    needWords(words, 2, "focus lost|gained");
    e.kind = Kind::Focus;
    if (words[1].text == "lost")
      e.focused = false;
    else if (words[1].text == "gained")
      e.focused = true;
    else
      throw ScriptError("focus: expected lost or gained, found \"" + words[1].text + "\"");
  } else {
    throw ScriptError("\"" + verb + "\" is not an input event");
  }
  return e;
}

// Must stay in step with the verbs and word order of parse. Names and texts go through quoteText
// because parse counts each of them as a single word.
std::string InputEvent::format() const {
  auto at = [&](const char* verb) {
    return std::string(verb) + " " + formatFloat(position.x) + " " + formatFloat(position.y);
  };
  switch (kind) {
    case Kind::Down:
      return at("down");
    case Kind::Move:
      return at("move");
    case Kind::Up:
      return at("up");
    case Kind::Key:
      return std::string("key ") + keyName(key);
    case Kind::Click:
      return "click " + quoteText(name);
    case Kind::AdClose:
      return "ad close";
    case Kind::AdFollow:
      return "ad follow";
    case Kind::SetInt:
      return "set int " + quoteText(name) + " " + std::to_string(number);
    case Kind::SetText:
      return "set text " + quoteText(name) + " " + quoteText(text);
    case Kind::Focus:
      return focused ? "focus gained" : "focus lost";
    case Kind::Scroll:
      return "scroll " + formatFloat(notches);
    case Kind::Type:
      return "type " + quoteText(text);
  }
  // Reached only if kind holds a value outside the enumerators, since each case above returns.
  return {};
}

// Only Click can return a message. The other kinds end in nullopt, so the result does not tell
// whether they had an effect.
std::optional<std::string> InputEvent::apply(LocalGame& host) const {
  switch (kind) {
    case Kind::Down:
      host.pointerDown(position);
      break;
    case Kind::Move:
      host.pointerMove(position);
      break;
    case Kind::Up:
      host.pointerUp(position);
      break;
    case Kind::Key:
      // The window toggles full screen itself on F11 and says so before passing the key on.
      if (key == engine::Input::Key::F11) host.fullScreenChanged(!host.outputSettings().fullScreen);
      host.keyPressed(key);
      break;
    case Kind::Focus:
      host.focusChanged(focused);
      break;
    case Kind::Click: {
      engine::Object* object = host.world().findByPath(name);
      // The lookup and the Button test are separate so that a missing object and an object without
      // a Button get different messages; click runs only when both are there.
      if (!object) return "no object named \"" + name + "\"";
      if (!object->get<engine::Button>()) return "object \"" + name + "\" with no Button";
      host.world().ui().click(*object);
      break;
    }
    case Kind::AdClose:
      host.ads().closeInterstitial();
      break;
    case Kind::AdFollow:
      host.ads().followInterstitial();
      break;
    case Kind::SetInt:
      host.store().setInt(name, number);
      break;
    case Kind::SetText:
      host.store().setText(name, text);
      break;
    case Kind::Scroll:
      host.scrolled(notches);
      break;
    case Kind::Type:
      // The event keeps just the string, so it is split again here. A text that did not come
      // through parse can therefore throw ScriptError at this point.
      for (const std::string_view c : charactersOf(text)) {
        // The key goes before the character: "m" gives keyPressed(Key::M) and then typed("m"),
        // while "a" has no key and gives only typed("a").
        if (const auto k = keyOfCharacter(c)) host.keyPressed(*k);
        host.typed(c);
      }
      break;
  }
  return std::nullopt;
}

}  // namespace app
