/*
 * Checks how a scene text becomes objects in a world, and what the world keeps when a load fails
 * or is stopped. Texts are put into the world's resources under scenes/<name>.json; loadSceneNow()
 * reads them at once, while loadScene() and reloadScene() wait for the next frame. The behaviours
 * have to be in the registry before a text that uses them is read. Their static totals outlive a
 * world, so the fixtures reset them. The last tests cut a load short, first with a counted stop
 * check given to the parser or builder, then with a real SIGTERM.
 */
#include "engine/core/scene_loader.h"

#include <gtest/gtest.h>

#include <csignal>

#include "engine/platform/stop_signals.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "tests/support/test_world.h"

using engine::Cloneable;
using engine::Object;
using engine::Ref;

namespace {

struct Keeper : Cloneable<Keeper> {
  static constexpr std::string_view kTypeName = "Keeper";
  // Static, so the total outlives a scene reload and can be compared with the label, which does
  // not.
  static inline int processWide = 0;
  Ref label;
  std::int32_t amount = 1;
  bool survive = false;
  // The fields are already filled from the scene when this runs, so `survive` holds the scene's
  // value here.
  void onLoad() override {
    if (survive) world().keepAlive(object());
  }
  // Needs a `label` that refers to an object with a Text. The total grows first, so the label
  // shows the new value: with amount 5 the first bump writes "5".
  void bump() {
    processWide += amount;
    label->require<engine::Text>().setText(std::to_string(processWide));
  }
  void reflect(engine::Reflector& r) override {
    r.field("label", label);
    r.field("amount", amount);
    r.field("survive", survive);
    // A button's binding finds the method by this word. A binding to a word that was not
    // registered fails the load, as "fly" does below.
    r.operation("bump", [this] { bump(); });
  }
};

// Counts the scene steps it gets, across every copy.
struct Counter : Cloneable<Counter> {
  static constexpr std::string_view kTypeName = "Counter";
  static inline int loads = 0;
  void onLoad() override { ++loads; }
  void reflect(engine::Reflector&) override {}
};

constexpr const char* kScene = R"({
  "objects": [
    {"name": "Ads", "components": [{"type": "Keeper", "survive": true}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Count", "tag": "Finish", "components": [{"type": "Text", "text": "0"}]},
      {"name": "Bump", "components": [
        {"type": "Button", "onClick": [{"target": "Machine", "operation": "bump"}]}]}
    ]},
    {"name": "Machine", "position": [0, -10, 0],
     "components": [{"type": "Keeper", "label": "Canvas/Count", "amount": 5}]},
    {"name": "Hidden", "active": false}
  ],
  "templates": [
    {"name": "Tile", "tag": "letter", "components": [{"type": "Body", "mass": 2}]}
  ]
})";

struct SceneTest : ::testing::Test {
  testing_support::TestWorld t;
  void SetUp() override {
    Keeper::processWide = 0;
    t.registry.add<Keeper>();
    t.resources.put("scenes/Main.json", kScene);
  }
  std::string errorOf(const std::string& text) {
    return testing_support::sceneErrorOf(text, t.registry);
  }
};

TEST_F(SceneTest, LoadsObjectsReferencesBindingsAndTemplates) {
  t.w().loadSceneNow("Main");
  Object* machine = t.w().findByName("Machine");
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->position().y, -10);
  EXPECT_EQ(machine->require<Keeper>().label.get(), t.w().findByPath("Canvas/Count"));
  EXPECT_EQ(t.w().findWithTag("letter"), nullptr) << "templates are not part of the scene";
  EXPECT_FALSE(t.w().findByName("Hidden")->activeSelf());
  t.frame();
  // The click goes through the binding to Machine's bump operation, which adds 5 to 0 and writes
  // the total into Count.
  EXPECT_TRUE(t.w().ui().click(*t.w().findByPath("Canvas/Bump")));
  EXPECT_EQ(t.w().findByPath("Canvas/Count")->require<engine::Text>().getText(), "5");
}

TEST_F(SceneTest, ReloadKeepsSurvivorsAndProcessValuesAndRebuildsTheRest) {
  t.w().loadSceneNow("Main");
  t.frame();
  // Refs rather than pointers: they turn empty when their object is destroyed, so they can still
  // be tested after the reload.
  Ref ads(t.w().findByName("Ads"));
  Ref machine(t.w().findByName("Machine"));
  t.w().time().setTimeScale(0);
  t.w().findByName("Machine")->require<Keeper>().bump();
  t.w().reloadScene();
  EXPECT_TRUE(machine) << "the load happens at the start of the next frame";
  t.frame();
  EXPECT_FALSE(machine);
  EXPECT_TRUE(ads) << "an object kept alive survives the load";
  EXPECT_EQ(Keeper::processWide, 5);
  EXPECT_EQ(t.w().time().timeScale(), 0.0f) << "a scene load leaves the time scale alone";
  EXPECT_EQ(t.w().findByPath("Canvas/Count")->require<engine::Text>().getText(), "0");
  // The five are the old Ads, the new Ads, Canvas, Bump and Machine. Count carries the tag
  // "Finish", and the inactive Hidden is not among those found.
  EXPECT_EQ(t.w().findAllWithTag("Untagged").size(), 5u)
      << "one survivor plus the new scene; the second Ads copy is also kept alive";
}

TEST_F(SceneTest, LastRequestedLoadWins) {
  t.resources.put("scenes/Other.json", R"({"objects": [{"name": "Other"}]})");
  t.w().loadSceneNow("Main");
  t.w().loadScene("Other");
  t.w().loadScene("Main");
  t.frame();
  EXPECT_EQ(t.w().sceneName(), "Main");
  EXPECT_EQ(t.w().findByName("Other"), nullptr);
}

TEST_F(SceneTest, BrokenFilesGiveOneMessageNamingFileObjectAndField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Unknown keys are errors, so a misspelling such as "amout" does not quietly leave the default
  // in place. Messages name an object by its path ("A/B"), and "?" stands in when it has no name.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       R"(scenes/Bad.json: object "A", field "Nope": unknown class Nope)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "amout": 2}]}]})",
       R"(scenes/Bad.json: object "A", field "Keeper.amout": no such field)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "amount": "2"}]}]})",
       R"(scenes/Bad.json: object "A", field "Keeper.amount": expected a whole number, found string)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "label": "Gone"}]}]})",
       R"(scenes/Bad.json: object "A", field "Keeper.label": no object named "Gone")"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [
          {"type": "Button", "onClick": [{"target": "A", "operation": "fly"}]}]}]}]})",
       R"(scenes/Bad.json: object "A/B", field "Button.onClick": object "A" has no operation "fly")"},
      {R"({"objects": [{"name": "A", "colour": 1}]})",
       R"(scenes/Bad.json: object "A", field "colour": no such field)"},
      {R"({"objects": [{"tag": "x"}]})",
       R"(scenes/Bad.json: object "?": every object needs a "name" text)"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;
  EXPECT_NE(errorOf("{ not json").find("scenes/Bad.json: not valid JSON"), std::string::npos);
}

// Objects nested `levels` deep: A/A/A/...
std::string nested(int levels) {
  // The first closing piece ends the innermost object; each further one ends a children list and
  // the object around it. nested(2) gives {"objects": [{"name": "A", "children": [{"name":
  // "A"}]}]}.
  std::string text = R"({"objects": [)";
  for (int i = 0; i < levels; ++i)
    text += i == 0 ? R"({"name": "A")" : R"(, "children": [{"name": "A")";
  for (int i = 0; i < levels; ++i) text += i == 0 ? "}" : "]}";
  return text + "]}";
}

TEST_F(SceneTest, NumbersOutOfRangeAndDeepNestingAreRefusedWithOneMessage) {
  struct Case {
    std::string text;
    std::string message;  // the start of the message
  };
  // The limits lie at different stages. 1e400 does not fit a double and fails as JSON; -1e39 fits
  // a double but not a float (about 3.4e38 at most), so the field can be named. The two huge
  // integers are 2^64 - 1 and 2^63 - 1, both beyond 32 bits. At 3000 levels the limit on text
  // nesting strikes first, at 65 the limit of 64 objects does, and 64 levels still load.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
       "scenes/Bad.json: not valid JSON ("},
      {R"({"objects": [{"name": "A", "position": [-1e39, 0, 0]}]})",
       R"(scenes/Bad.json: object "A", field "position": the number -1e+39 is beyond the range)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Keeper", "amount": 18446744073709551615}]}]})",
       R"(scenes/Bad.json: object "A", field "Keeper.amount": the number is out of the 32-bit range)"},
      {R"({"objects": [{"name": "A", "layer": 9223372036854775807}]})",
       R"(scenes/Bad.json: object "A", field "layer": the number is out of the 32-bit range)"},
      {R"({"objects": [{"name": "A", "layer": 1.5}]})",
       R"(scenes/Bad.json: object "A", field "layer": expected a whole number, found number)"},
      {nested(3000), "scenes/Bad.json: not valid here: the text is nested deeper than"},
      {std::string(100000, '[') + std::string(100000, ']'),
       "scenes/Bad.json: not valid here: the text is nested deeper than"},
      {nested(65), "scenes/Bad.json: object \"A"},
  };
  for (const Case& c : cases) {
    const std::string message = errorOf(c.text);
    // The printed text is cut to 80 characters because one case is 200000 long.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.text.substr(0, 80);
  }
  EXPECT_NE(errorOf(nested(65)).find("objects are nested deeper than 64 levels"),
            std::string::npos);
  EXPECT_EQ(errorOf(nested(64)), "(loaded)");
}

TEST_F(SceneTest, BrokenSceneAtRuntimeKeepsTheCurrentSceneAndSaysSo) {
  t.w().loadSceneNow("Main");
  t.resources.put("scenes/Bad.json", R"({"objects": [{"name": 3}]})");
  t.w().loadScene("Bad");
  t.frame();
  EXPECT_NE(t.w().findByName("Machine"), nullptr);
  EXPECT_TRUE(t.log.contains("Scene \"Bad\" was not loaded"));
}

}  // namespace

// ---- a load stopped by a signal ------------------------------------------------------------

namespace {

// A scene of `n` roots, each with a Counter.
std::string countedRoots(int n) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < n; ++i)
    text += std::string(i > 0 ? "," : "") + R"({"name": "R)" + std::to_string(i) +
            R"(", "components": [{"type": "Counter"}]})";
  return text + "]}";
}

// True from the `n`-th time it is asked on.
engine::StopCheck stopAfter(int n) {
  // The count lives in the closure, which has to be mutable to change it. With n = 3 the answers
  // are false, false, true, and true from then on.
  return [asked = 0, n]() mutable { return ++asked >= n; };
}

struct StoppedLoadTest : SceneTest {
  void SetUp() override {
    SceneTest::SetUp();
    Counter::loads = 0;
    t.registry.add<Counter>();
  }
};

TEST_F(StoppedLoadTest, ReadingStopsBetweenObjects) {
  // The same text is first read without a stop check, so the failure below cannot come from the
  // text.
  EXPECT_NO_THROW(engine::parseScene(countedRoots(50), "scenes/Big.json", t.registry));
  try {
    engine::parseScene(countedRoots(50), "scenes/Big.json", t.registry, stopAfter(3));
    ADD_FAILURE() << "the load ran to its end";
  } catch (const engine::SceneError& e) {
    EXPECT_STREQ(e.what(), "scenes/Big.json: the load was stopped");
  }
}

TEST_F(StoppedLoadTest, BuildingStopsBetweenRootsBeforeAnyStepRuns) {
  auto scene = engine::parseScene(countedRoots(50), "scenes/Big.json", t.registry);
  // A stopped build returns false instead of throwing. The check is asked before each root: the
  // first two answers let R0 and R1 be built, the third stops before R2. The roots already built
  // stay in the world, but no onLoad() has run, since the steps wait until the building is done.
  EXPECT_FALSE(engine::buildScene(t.w(), std::move(scene), stopAfter(3)));
  EXPECT_EQ(Counter::loads, 0);
  EXPECT_NE(t.w().findByName("R1"), nullptr);
  EXPECT_EQ(t.w().findByName("R2"), nullptr);
}

// SIGTERM during a load, in a program that asked to hear of it: the world keeps the scene it
// had, and the program can end cleanly after the frame.
TEST_F(StoppedLoadTest, ASignalEndsAWorldsLoadAndTheSceneItHadStays) {
  t.resources.put("scenes/Big.json", countedRoots(50));
  t.w().loadSceneNow("Main");
  // Has to come before the raise, as the default action of SIGTERM would end the test process.
  engine::StopSignals::install();
  std::raise(SIGTERM);
  ASSERT_TRUE(engine::StopSignals::requested());
  EXPECT_THROW(t.w().loadSceneNow("Big"), engine::SceneError);
  // A request left standing would stop the second load of Big as well.
  engine::StopSignals::clear();
  EXPECT_EQ(Counter::loads, 0);
  EXPECT_NE(t.w().findByName("Machine"), nullptr);
  EXPECT_EQ(t.w().sceneName(), "Main");
  t.w().loadSceneNow("Big");
  EXPECT_EQ(Counter::loads, 50);
}

}  // namespace
