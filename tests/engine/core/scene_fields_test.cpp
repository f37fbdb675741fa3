// Scene file fields that take one of a few words, and lists of colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/systems/engine_components.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/text.h"
#include "game/register.h"
#include "tests/support/test_world.h"

using engine::Cloneable;
using engine::Color;
using engine::Object;

namespace {

// A behaviour with a list of colours, in a template and in the scene.
struct Painter : Cloneable<Painter> {
  // The scene text picks the class by this word in "type", and messages put it before the field,
  // as in "Painter.colours[1]".
  static constexpr std::string_view kTypeName = "Painter";
  // One grey entry rather than none, so a scene that leaves the field out (one grey) can be told
  // from a scene that writes [] (no entries).
  std::vector<Color> colours = {{0.5f, 0.5f, 0.5f, 1}};
  engine::Ref tile;
  void reflect(engine::Reflector& r) override {
    r.field("colours", colours);
    r.field("tile", tile);
  }
};

// The scene that has to stay in place when a bad one is asked for. WordLabel is looked up before
// and after the failure, and the two pointers are compared.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "WordLabel", "components": [{"type": "Text", "text": "CAT", "alignment": "left"}]}
    ]}
  ]
})";

struct SceneFieldsTest : ::testing::Test {
  testing_support::TestWorld t;
  void SetUp() override {
    t.registry.add<Painter>();
    t.resources.put("scenes/Main.json", kScene);
  }
  std::string errorOf(const std::string& text) {
    return testing_support::sceneErrorOf(text, t.registry);
  }
  // One object "A" (under "Canvas" when `underCanvas`) holding one component.
  static std::string sceneWith(const std::string& component, bool underCanvas = false) {
    // `component` has to be a whole JSON object, since it is pasted in as it stands. With X for
    // the component the result is {"objects": [{"name": "A", "components": [X]}]}; under "Canvas"
    // the same object sits in a children list, and messages call it "Canvas/A".
    const std::string a = R"({"name": "A", "components": [)" + component + "]}";
    if (!underCanvas) return R"({"objects": [)" + a + "]}";
    return R"({"objects": [{"name": "Canvas", "children": [)" + a + "]}]}";
  }
};

struct ChoiceCase {
  const char* component;  // its JSON
  bool underCanvas;
  const char* message;
};

// Whole messages are compared, so the allowed words and their order are part of the check. "Left"
// shows that case counts, and "" is refused when a scene writes it, although the check of defaults
// below accepts an empty word. A number in place of a text gets a different sentence.
const ChoiceCase kWrongWords[] = {
    {R"({"type": "Collider", "shape": "cube"})", false,
     R"(scenes/Bad.json: object "A", field "Collider.shape": "cube" is not one of sphere, box)"},
    {R"({"type": "Renderer", "shape": "disk"})", false,
     R"(scenes/Bad.json: object "A", field "Renderer.shape": "disk" is not one of quad, disc)"},
    {R"({"type": "Text", "alignment": "centre"})", true,
     R"(scenes/Bad.json: object "Canvas/A", field "Text.alignment": "centre" is not one of left, center, right)"},
    {R"({"type": "Text", "alignment": "Left"})", true,
     R"(scenes/Bad.json: object "Canvas/A", field "Text.alignment": "Left" is not one of left, center, right)"},
    {R"({"type": "KeyShortcut", "key": "return"})", false,
     R"(scenes/Bad.json: object "A", field "KeyShortcut.key": "return" is not one of enter, escape, f11, up, down, pageup, pagedown, home, end, minus, plus, m, l, backspace, delete)"},
    {R"({"type": "KeyShortcut", "key": ""})", false,
     R"(scenes/Bad.json: object "A", field "KeyShortcut.key": "" is not one of enter, escape, f11, up, down, pageup, pagedown, home, end, minus, plus, m, l, backspace, delete)"},
    {R"({"type": "Collider", "shape": 2})", false,
     R"(scenes/Bad.json: object "A", field "Collider.shape": expected one of sphere, box, found number)"},
};

TEST_F(SceneFieldsTest, AWordThatIsNotOneOfTheFieldsWordsIsNamedWithTheWordsAllowed) {
  for (const ChoiceCase& c : kWrongWords)
    EXPECT_EQ(errorOf(sceneWith(c.component, c.underCanvas)), c.message) << c.component;
}

TEST_F(SceneFieldsTest, AMisspelledWordAskedForDuringPlayLeavesTheCurrentSceneRunning) {
  for (const ChoiceCase& c : kWrongWords) {
    SCOPED_TRACE(c.component);
    // A fresh world for each word, so neither the log nor the running scene of an earlier case can
    // satisfy the checks.
    testing_support::TestWorld w;
    w.resources.put("scenes/Main.json", kScene);
    w.w().loadSceneNow("Main");
    w.frame();
    Object* label = w.w().findByPath("Canvas/WordLabel");
    ASSERT_NE(label, nullptr);
    w.resources.put("scenes/Bad.json", sceneWith(c.component, c.underCanvas));
    // The immediate load throws to its caller. The load requested below is carried out by the next
    // frame, where the same error goes to the log and does not leave frame().
    EXPECT_THROW(w.w().loadSceneNow("Bad"), engine::SceneError);
    w.w().loadScene("Bad");
    w.frame();
    EXPECT_EQ(w.w().sceneName(), "Main");
    EXPECT_EQ(w.w().findByPath("Canvas/WordLabel"), label) << "the current scene is untouched";
    EXPECT_EQ(w.w().findByName("A"), nullptr);
    EXPECT_TRUE(w.log.contains(c.message)) << ::testing::PrintToString(w.log.lines());
  }
}

TEST_F(SceneFieldsTest, EveryAllowedWordLoadsIntoItsField) {
  struct Case {
    const char* type;
    const char* field;
    std::vector<std::string_view> words;
    std::function<std::string(const Object&)> read;
  };
  // Three of the word lists come from the engine's own arrays, so a word added there is tried here
  // without an edit. The alignment words are spelled out and have to be kept in step by hand.
  const Case cases[] = {
      {"Collider",
       "shape",
       {std::begin(engine::Collider::kShapes), std::end(engine::Collider::kShapes)},
       [](const Object& o) { return o.require<engine::Collider>().shape; }},
      {"Renderer",
       "shape",
       {std::begin(engine::Renderer::kShapes), std::end(engine::Renderer::kShapes)},
       [](const Object& o) { return o.require<engine::Renderer>().shape; }},
      {"Text",
       "alignment",
       {"left", "center", "right"},
       [](const Object& o) { return o.require<engine::Text>().alignment; }},
      {"KeyShortcut",
       "key",
       {std::begin(engine::Input::kKeyNames), std::end(engine::Input::kKeyNames)},
       [](const Object& o) { return o.require<engine::KeyShortcut>().key; }},
  };
  for (const Case& c : cases) {
    for (std::string_view word : c.words) {
      SCOPED_TRACE(std::string(c.type) + "." + c.field + " = " + std::string(word));
      testing_support::TestWorld w;
      w.resources.put("scenes/Ok.json",
                      sceneWith(std::string(R"({"type": ")") + c.type + R"(", ")" + c.field +
                                R"(": ")" + std::string(word) + R"("})"));
      w.w().loadSceneNow("Ok");
      EXPECT_EQ(c.read(*w.w().findByName("A")), word);
    }
  }
}

// Collects every choice field of a component with its value and its words.
struct ChoiceCollector : engine::ReflectorBase {
  using ReflectorBase::choice;
  struct Seen {
    std::string value;
    std::vector<std::string> words;
  };
  std::map<std::string, Seen> seen;
  void choice(std::string_view name, std::string& value,
              std::span<const std::string_view> words) override {
    // The words are copied into strings, so an entry does not depend on the span's storage. A
    // second field of the same name would replace the first; the test's new collector for each
    // type keeps the "shape" of Collider and of Renderer apart.
    seen[std::string(name)] = {value, {words.begin(), words.end()}};
  }
};

// Walks the registry, so a new component is checked as soon as it is registered. An empty default
// passes as "no word chosen".
TEST(ChoiceFieldTest, EveryComponentsDefaultIsOneOfItsWordsOrNone) {
  engine::Registry registry;
  engine::registerEngineComponents(registry);
  game::registerGame(registry);
  int fields = 0;
  for (const std::string& type : registry.names()) {
    ChoiceCollector collector;
    registry.create(type)->reflect(collector);
    for (const auto& [name, s] : collector.seen) {
      ++fields;
      EXPECT_TRUE(s.value.empty() ||
                  std::find(s.words.begin(), s.words.end(), s.value) != s.words.end())
          << type << "." << name << " defaults to \"" << s.value << "\"";
    }
  }
  // Without a lower bound the test would also pass if no component reported a choice, as the loop
  // would then have nothing to check.
  EXPECT_GE(fields, 4) << "the shapes, the alignment and the key";
}

// A reflector that knows only texts sees a choice as one.
TEST(ChoiceFieldTest, AReflectorWithoutChoicesSeesTheFieldAsAText) {
  struct Texts : engine::ReflectorBase {
    std::map<std::string, std::string> seen;
    // `value` refers to the component's own string. The old word is noted first, then the write
    // reaches text.alignment, which shows that the fallback hands over the field itself and not a
    // copy.
    void field(std::string_view name, std::string& value) override {
      seen[std::string(name)] = value;
      value = "right";
    }
  } texts;
  engine::Text text;
  text.alignment = "left";
  text.reflect(texts);
  EXPECT_EQ(texts.seen["alignment"], "left");
  EXPECT_EQ(text.alignment, "right") << "and may write it";
}

// --- lists of colours ------------------------------------------------------------------

TEST_F(SceneFieldsTest, AColourListLoadsInEveryColourFormAndCopiesWithItsTemplate) {
  // "Plain" leaves colours out, "Empty" writes an empty list, and the template uses the four
  // accepted forms. "Plain" names "Tile" before the template appears in the text, so a reference
  // does not depend on that order.
  t.resources.put("scenes/Paint.json", R"({
    "objects": [{"name": "Plain", "components": [{"type": "Painter", "tile": "Tile"}]},
                {"name": "Empty", "components": [{"type": "Painter", "colours": []}]}],
    "templates": [{"name": "Tile", "components": [
      {"type": "Painter", "colours": ["#ff0000", "#00ff0080", [0, 0, 1], [1, 1, 0, 0.25]]}]}]
  })");
  t.w().loadSceneNow("Paint");
  // A form without alpha gets 1. In "#00ff0080" the last pair is 0x80 = 128, so alpha is 128/255,
  // about 0.502. The lists are compared with ==, so a rounded 0.5 would not match.
  const std::vector<Color> want = {
      {1, 0, 0, 1}, {0, 1, 0, 128.0f / 255.0f}, {0, 0, 1, 1}, {1, 1, 0, 0.25f}};

  const Painter& plain = t.w().findByName("Plain")->require<Painter>();
  EXPECT_EQ(plain.colours, (std::vector<Color>{{0.5f, 0.5f, 0.5f, 1}})) << "left out: the default";
  EXPECT_TRUE(t.w().findByName("Empty")->require<Painter>().colours.empty());
  Object* templ = plain.tile.get();
  ASSERT_NE(templ, nullptr);
  EXPECT_EQ(templ->require<Painter>().colours, want);

  Object& copy = t.w().instantiate(*templ, {0, 0, 0}, {});
  EXPECT_EQ(copy.require<Painter>().colours, want);
  // If the two lists shared storage, emptying the copy's would empty the template's too.
  copy.require<Painter>().colours.clear();
  EXPECT_EQ(templ->require<Painter>().colours, want) << "the copy has its own list";
}

TEST_F(SceneFieldsTest, AMalformedColourListSaysWhichElementIsWrong) {
  struct Case {
    const char* value;
    const char* message;
  };
  // A value that is not a list is reported for the whole field; a bad element adds its index,
  // counted from 0. The index stops at the colour: the "x" inside the second colour is reported as
  // colours[1]. null gets the same message as a colour with too few numbers.
  const Case cases[] = {
      {R"("#ff0000")",
       R"(scenes/Bad.json: object "A", field "Painter.colours": expected a list of colours, found string)"},
      {R"({"r": 1})",
       R"(scenes/Bad.json: object "A", field "Painter.colours": expected a list of colours, found object)"},
      {R"(["#ff0000", "red"])",
       R"(scenes/Bad.json: object "A", field "Painter.colours[1]": expected a colour as "#rrggbb", "#rrggbbaa" or [r, g, b, a], found "red")"},
      {R"([[1, 0]])",
       R"(scenes/Bad.json: object "A", field "Painter.colours[0]": expected [r, g, b] or [r, g, b, a])"},
      {R"([[1, 0, 0], [0, "x", 0]])",
       R"(scenes/Bad.json: object "A", field "Painter.colours[1]": expected a number, found string)"},
      {R"([null])",
       R"(scenes/Bad.json: object "A", field "Painter.colours[0]": expected [r, g, b] or [r, g, b, a])"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf(sceneWith(std::string(R"({"type": "Painter", "colours": )") + c.value + "}")),
              c.message)
        << c.value;
}

}  // namespace
