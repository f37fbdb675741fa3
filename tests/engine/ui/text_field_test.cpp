/*
 * Drives a text field with simulated typing, keys and taps, and checks the text it holds, the
 * label it shows and the operations it calls. Input is queued and taken up when a frame runs; the
 * helpers for typing, keys and taps run their own frames, while tests about order within a frame
 * queue several events first. The journal keeps each operation's name with the field's text at
 * that moment, which shows what a bound behaviour would have read. Editing lasts as long as the
 * field has the focus, so many tests check how the focus is gained or lost. The last test covers
 * the UTF-8 functions on their own.
 */
#include "engine/ui/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "tests/support/test_world.h"

using engine::Binding;
using engine::Button;
using engine::Canvas;
using engine::Cloneable;
using engine::Input;
using engine::KeyShortcut;
using engine::Object;
using engine::Rect;
using engine::Ref;
using engine::Text;
using engine::TextField;
using engine::Vec2;

namespace {

// Writes each call with what the field held at that moment, as a behaviour bound to the field
// would read it.
struct Probe : Cloneable<Probe> {
  static constexpr std::string_view kTypeName = "Probe";
  std::vector<std::string>* out = nullptr;
  // Set by the fixture once the field exists; without it an entry is the bare name of the
  // operation.
  const TextField* field = nullptr;
  void reflect(engine::Reflector& r) override {
    for (const char* op : {"submit", "cancel", "mute", "ok"})
      r.operation(op, [this, op] {
        // The text is read at the time of the call, whether or not the field is being edited:
        // "submit alice" on Enter, and "ok m-" from a shortcut elsewhere.
        out->push_back(std::string(op) + (field ? " " + field->text : std::string()));
      });
  }
};

// 540 x 960, half the reference canvas: the field lies across the middle, screen (170..370,
// 455..505); "Elsewhere" is a plain image below it.
struct TextFieldTest : ::testing::Test {
  testing_support::TestWorld t;
  std::vector<std::string> journal;
  Object* canvas = nullptr;
  Object* machine = nullptr;
  Object* fieldObject = nullptr;
  TextField* field = nullptr;

  void SetUp() override {
    t.w().setScreenSize({540, 960});
    canvas = &t.w().createObject("Canvas");
    canvas->add<Canvas>();
    machine = &t.w().createObject("Machine");
    Probe& probe = machine->add<Probe>();
    probe.out = &journal;
    fieldObject = &element("Field", {0, 0}, {400, 100});
    // While the field names no other label, it shows its text through this component on its own
    // object.
    fieldObject->add<Text>();
    field = &fieldObject->add<TextField>();
    field->placeholder = "Local profile";
    field->onSubmit = {call("submit")};
    field->onCancel = {call("cancel")};
    probe.field = field;
    // Canvas y -600 is 300 screen units below the middle at 480, so this covers screen y 155 to
    // 205 and a tap at (270, 180) lands on it.
    element("Elsewhere", {0, -600}, {400, 100}).add<engine::Image>();
    // The placeholder was assigned after the component was added; this frame brings it into the
    // label, which the placeholder test reads before doing anything else.
    t.frame();
  }

  Object& element(const std::string& name, Vec2 centre, Vec2 size) {
    Object& o = t.w().createObject(name, canvas);
    Rect& r = o.add<Rect>();
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    r.offsetMin = {centre.x - size.x / 2, centre.y - size.y / 2};
    r.offsetMax = {centre.x + size.x / 2, centre.y + size.y / 2};
    return o;
  }
  Binding call(const char* op) { return Binding{Ref(*machine), op}; }
  Object& shortcut(const std::string& name, const char* key, const char* op, Vec2 centre) {
    Object& o = element(name, centre, {300, 100});
    o.add<Button>().onClick = {call(op)};
    o.add<KeyShortcut>().key = key;
    return o;
  }

  // Press and release get a frame each, so the UI handles them as two separate steps.
  void tap(Vec2 screen) {
    t.w().input().pointerDown(screen);
    t.frame();
    t.w().input().pointerUp(screen);
    t.frame();
  }
  // Sends characters only. A key press is a separate event, so a test that needs both, as a real
  // keyboard gives them, has to queue both.
  void type(const std::string& text) {
    t.w().input().typed(text);
    t.frame();
  }
  void press(Input::Key key) {
    t.w().input().keyPressed(key);
    t.frame();
  }
  const Text& label() const { return *fieldObject->get<Text>(); }
  // Sets the focus directly and runs no frame, so a test can see what focusing alone changes.
  void edit() { t.w().ui().focus(fieldObject); }
};

TEST_F(TextFieldTest, TypingAndBackspaceKeepWholeCharactersWithinTheLength) {
  struct Case {
    const char* name;
    const char* before;
    std::vector<std::string> typed;  // one frame each
    int backspaces;                  // in the frame after the typing
    std::int32_t maxLength;
    const char* want;
  };
  // Some literals are split in two because a hex escape swallows every hex digit after it: "\x85c"
  // would be one escape, not a byte and a letter. Where there are more backspaces than characters,
  // as with three after "x", the extra ones do nothing.
  const Case cases[] = {
      {"plain letters", "", {"ab", "c"}, 0, 64, "abc"},
      {"backspace takes an accented letter's two bytes", "", {"caf\xC3\xA9"}, 1, 64, "caf"},
      {"and a four-byte one's four", "a", {"\xF0\x9F\x98\x80"}, 1, 64, "a"},
      {"several, one a frame's worth", "", {"h\xC3\xA9llo"}, 4, 64, "h"},
      {"past the start of the text", "", {"x"}, 3, 64, ""},
      {"onto the text the field had", "abc", {}, 1, 64, "ab"},
      {"the length counts characters, not bytes",
       "",
       {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
       0,
       3,
       "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"what comes past the length is dropped", "ab", {"cdef", "g"}, 0, 4, "abcd"},
      {"room made by backspace takes the next", "abcd", {}, 1, 4, "abc"},
      {"control characters are dropped",
       "",
       {"a\tb\x7F\n\xC2\x85"
        "c"},
       0,
       64,
       "abc"},
      {"stray and cut bytes are dropped",
       "",
       {"a\xFF"
        "b\xC3"},
       0,
       64,
       "ab"},
      {"a surrogate is no character",
       "",
       {"a\xED\xA0\x80"
        "b"},
       0,
       64,
       "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field->maxLength = c.maxLength;
    field->setText(c.before);
    edit();
    for (const std::string& typed : c.typed) type(typed);
    // All are queued for one frame and each must count: four of them take "héllo" down to "h".
    for (int i = 0; i < c.backspaces; ++i) t.w().input().keyPressed(Input::Key::Backspace);
    t.frame();
    EXPECT_EQ(field->text, c.want);
    // Ends the editing so that the next case begins a new one on its own text.
    t.w().ui().focus(nullptr);
  }
}

TEST_F(TextFieldTest, OneFramesCharactersAndKeysKeepTheOrderTheyCameIn) {
  Input& in = t.w().input();
  edit();
  // In order, the text goes "ab", "a", "ac", then empty after two backspaces, then "xy". Taking
  // all characters first and the keys afterwards would leave "ab".
  in.typed("ab");
  in.keyPressed(Input::Key::Backspace);
  in.typed("c");
  in.keyPressed(Input::Key::Backspace);
  in.keyPressed(Input::Key::Backspace);
  in.typed("xy");
  t.frame();
  EXPECT_EQ(field->text, "xy");

  // Added to the "xy" already there. The Enter submits "xyz" at its place in the queue, so the "q"
  // behind it finds no field being edited, although it is the same frame.
  in.typed("z");
  in.keyPressed(Input::Key::Enter);
  in.typed("q");  // after the Enter: the editing is over
  t.frame();
  EXPECT_EQ(journal, std::vector<std::string>{"submit xyz"});
  EXPECT_EQ(field->text, "xyz");
}

TEST_F(TextFieldTest, EnterSubmitsWhatWasTypedAndEndsTheEditing) {
  edit();
  type("alice");
  EXPECT_TRUE(journal.empty());
  press(Input::Key::Enter);
  EXPECT_EQ(journal, std::vector<std::string>{"submit alice"});
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(label().text, "alice") << "no caret once editing ends";
  type("bob");
  EXPECT_EQ(field->text, "alice") << "a field not being edited takes no typing";
}

TEST_F(TextFieldTest, EscapePutsBackTheTextEditingBeganWith) {
  field->setText("http://old");
  edit();
  type(":1");
  // Leaves a lone ":" behind the old text, so the Escape has a real change to undo.
  press(Input::Key::Backspace);
  press(Input::Key::Escape);
  EXPECT_EQ(field->text, "http://old");
  EXPECT_EQ(label().text, "http://old");
  // The entry holds the old text, so the text is put back before the cancel operation is called.
  EXPECT_EQ(journal, std::vector<std::string>{"cancel http://old"});
  EXPECT_FALSE(field->focused());
}

TEST_F(TextFieldTest, ThePlaceholderShowsWhileEmptyAndTheCaretWhileEditing) {
  EXPECT_EQ(label().text, "Local profile");
  EXPECT_EQ(label().color, field->placeholderColor);
  edit();
  // The caret stands where the next character would go, so with no text yet it comes before the
  // placeholder.
  EXPECT_EQ(label().text, "|Local profile") << "focusing shows at once, not a frame later";
  type("h");
  EXPECT_EQ(label().text, "h|");
  EXPECT_EQ(label().color, field->textColor);
  press(Input::Key::Backspace);
  EXPECT_EQ(label().text, "|Local profile");
  EXPECT_EQ(label().color, field->placeholderColor);

  // A label elsewhere, named by the field.
  Object& other = element("Shown", {0, 300}, {400, 100});
  other.add<Text>();
  field->label = Ref(other);
  // The field is still being edited, so the caret moves to the new label as well, and setText
  // shows there without a frame being run.
  field->setText("bob");
  EXPECT_EQ(other.get<Text>()->text, "bob|");
}

TEST_F(TextFieldTest, APressFocusesTheFieldAndAPressElsewhereEndsTheEditing) {
  tap({270, 480});
  ASSERT_TRUE(field->focused());
  type("ab");
  tap({270, 180});  // the image below
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(field->text, "ab") << "what was typed stays";
  EXPECT_TRUE(journal.empty()) << "neither submitted nor cancelled";
  // Focuses the field again first; otherwise the tap on the empty corner would have no editing to
  // end.
  tap({270, 480});
  tap({10, 10});  // nothing there at all
  EXPECT_FALSE(field->focused());

  field->interactable = false;
  tap({270, 480});
  EXPECT_FALSE(field->focused()) << "a field that is not interactable takes no focus";
}

TEST_F(TextFieldTest, AFieldHiddenWhileEditedIsNotEditedWhenItComesBack) {
  edit();
  type("a");
  // Hiding ends the editing for good: the "b" typed meanwhile and the "c" typed after the return
  // are both lost, and the label comes back without its caret.
  fieldObject->setActive(false);
  type("b");
  fieldObject->setActive(true);
  type("c");
  EXPECT_EQ(field->text, "a");
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(label().text, "a");
}

TEST_F(TextFieldTest, TheKeysTypedIntoAFieldPressNoShortcut) {
  // The three buttons overlap neither the field nor one another, so if a key stays silent it is
  // because of the editing and not because its button is covered.
  shortcut("Mute", "m", "mute", {0, 400});
  shortcut("Ok", "enter", "ok", {0, -300});
  shortcut("Full", "f11", "ok", {0, 250});
  edit();
  // A keyboard's "m" is the key M and the character "m", in one frame.
  t.w().input().keyPressed(Input::Key::M);
  t.w().input().typed("m");
  t.frame();
  t.w().input().keyPressed(Input::Key::Minus);
  t.w().input().typed("-");
  t.frame();
  // Not a key the field uses for editing, so its shortcut works even now. The entry reads "ok m-"
  // because the probe adds the field's current text.
  press(Input::Key::F11);
  EXPECT_EQ(field->text, "m-");
  EXPECT_EQ(journal, std::vector<std::string>{"ok m-"}) << "F11 is the window's, not the field's";

  // The key is both the field's submit and the OK button's shortcut. The field takes it, and
  // losing the focus on the way must not free the same press for the button.
  press(Input::Key::Enter);
  EXPECT_EQ(journal, (std::vector<std::string>{"ok m-", "submit m-"}))
      << "the Enter that ends the editing presses no OK";
  // Only the key is sent, without its character, so the field's text in the new entries is still
  // "m-".
  press(Input::Key::M);
  press(Input::Key::Enter);
  EXPECT_EQ(journal, (std::vector<std::string>{"ok m-", "submit m-", "mute m-", "ok m-"}))
      << "with no field being edited the keys are the shortcuts' again";
}

TEST_F(TextFieldTest, OnlyOneFieldIsEditedAndAButtonCanStartIt) {
  Object& second = element("Second", {0, 300}, {400, 100});
  second.add<Text>();
  TextField& other = second.add<TextField>();
  Object& start = element("Start", {0, -300}, {300, 100});
  // Starts the editing through the field's own "focus" operation, as a binding in a scene would.
  start.add<Button>().onClick = {Binding{Ref(second), "focus"}};
  edit();
  type("a");
  // Clicks through the UI without running a frame, so the checks below show that the focus and
  // both fields' states change at once.
  ASSERT_TRUE(t.w().ui().click(start));
  EXPECT_TRUE(other.focused());
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(label().text, "a") << "the first lost its caret";
  type("b");
  EXPECT_EQ(field->text, "a");
  EXPECT_EQ(other.text, "b");
}

TEST(Utf8, LengthsCountCodePointsAndWholeCharacters) {
  EXPECT_EQ(engine::utf8Length(""), 0u);
  // Three letters, an accented one, a space and a four-byte character: six code points in ten
  // bytes.
  EXPECT_EQ(engine::utf8Length("caf\xC3\xA9 \xF0\x9F\x98\x80"), 6u);
  // The length in bytes of the character each text starts with, or 0 where no whole valid one
  // stands there: an empty text, a cut sequence, a lone continuation byte, overlong forms, a
  // surrogate, a value above U+10FFFF, and a lead byte followed by a plain letter.
  const std::pair<const char*, std::size_t> starts[] = {{"a", 1},
                                                        {"\xC3\xA9", 2},
                                                        {"\xE2\x82\xAC", 3},
                                                        {"\xF0\x9F\x98\x80", 4},
                                                        {"", 0},
                                                        {"\xC3", 0},
                                                        {"\x80", 0},
                                                        {"\xC0\xAF", 0},
                                                        {"\xE0\x80\xAF", 0},
                                                        {"\xED\xA0\x80", 0},
                                                        {"\xF4\x90\x80\x80", 0},
                                                        {"\xC3\x41", 0}};
  for (const auto& [text, want] : starts)
    EXPECT_EQ(engine::utf8CharacterLength(text), want) << text;
}

}  // namespace
