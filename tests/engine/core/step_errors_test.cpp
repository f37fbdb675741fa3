// What an exception thrown by one behaviour's step leaves of the frame, and the steps a
// behaviour added to a live object receives.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/animation.h"
#include "engine/ui/button.h"
#include "tests/support/counting_store.h"
#include "tests/support/test_world.h"

using engine::Cloneable;
using engine::Object;
using engine::Ref;

namespace {

// A world whose store counts its commits.
using CountingWorld = testing_support::BasicTestWorld<testing_support::CountingStore>;

enum class Step { Load, Enable, Start, Update, Trigger, Disable, Timer, Sequence, Binding, Event };
enum class Kind { Fault, OutOfRange, BadConversion, NotStd };

// These words are compared with the step named in the world's log line, so they have to match its
// wording exactly. Operations are logged by their own name, and the test replaces the word for
// those cases.
const char* nameOf(Step s) {
  switch (s) {
    case Step::Load:
      return "load";
    case Step::Enable:
      return "enable";
    case Step::Start:
      return "start";
    case Step::Update:
      return "update";
    case Step::Trigger:
      return "trigger";
    case Step::Disable:
      return "disable";
    case Step::Timer:
      return "timer";
    case Step::Sequence:
      return "sequence";
    case Step::Binding:
      return "binding";
    case Step::Event:
      return "animation event";
  }
  return "?";
}

const char* nameOf(Kind k) {
  switch (k) {
    case Kind::Fault:
      return "Fault";
    case Kind::OutOfRange:
      return "OutOfRange";
    case Kind::BadConversion:
      return "BadConversion";
    case Kind::NotStd:
      return "NotStd";
  }
  return "?";
}

// GoogleTest finds PrintTo() through the namespace of the enum and prints the word in failure
// messages.
void PrintTo(Step s, std::ostream* os) {
  *os << nameOf(s);
}
void PrintTo(Kind k, std::ostream* os) {
  *os << nameOf(k);
}

// Throws what a broken behaviour might: a setup fault, a library error or something else.
void raise(Kind kind) {
  // The library cases make real calls fail: at(3) on an empty vector throws std::out_of_range, and
  // stoi("twelve") throws std::invalid_argument. 42 is not derived from std::exception, so it has
  // no what() text. The throw after the switch would show that a library call had unexpectedly
  // returned.
  switch (kind) {
    case Kind::Fault:
      throw engine::Fault("reference letterBox is not set");
    case Kind::OutOfRange:
      static_cast<void>(std::vector<int>{}.at(3));
      break;
    case Kind::BadConversion:
      static_cast<void>(std::stoi("twelve"));
      break;
    case Kind::NotStd:
      throw 42;
  }
  throw std::logic_error("raise() did not throw");
}

// The line the world should write for that kind thrown by a step.
std::string expectedLine(Kind kind, const std::string& step) {
  // Throws the same exception here to get its text, as the wording of library errors differs
  // between implementations. For NotStd thrown by the update step the line is: Error in "thrower"
  // (Thrower, update): unknown exception.
  std::string what;
  try {
    raise(kind);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  const char* head = kind == Kind::Fault ? "Fault" : "Error";
  return std::string(head) + " in \"thrower\" (Thrower, " + step + "): " + what;
}

// Throws once, from the one step it is told to.
struct Thrower : Cloneable<Thrower> {
  static constexpr std::string_view kTypeName = "Thrower";
  Step at = Step::Update;
  Kind kind = Kind::Fault;
  bool thrown = false;

  // `thrown` is set before raise(), which does not return. Later frames reach the same step again
  // and then pass through it quietly.
  void maybe(Step s) {
    if (s != at || thrown) return;
    thrown = true;
    raise(kind);
  }
  // The wait moves the throw out of start(), which runs inside onStart(). Without it the error
  // would come from the start step and not from the resumed sequence.
  engine::Sequence later() {
    co_await engine::waitSeconds(0.01);
    maybe(Step::Sequence);
  }
  void onLoad() override { maybe(Step::Load); }
  void onEnable() override { maybe(Step::Enable); }
  void onStart() override {
    maybe(Step::Start);
    if (at == Step::Timer) world().scheduler().after(*this, 0, [this] { maybe(Step::Timer); });
    if (at == Step::Sequence) world().scheduler().start(*this, later());
  }
  void onUpdate() override { maybe(Step::Update); }
  void onTriggerEnter(engine::Collider&) override { maybe(Step::Trigger); }
  void onDisable() override { maybe(Step::Disable); }
  void reflect(engine::Reflector& r) override {
    // One operation serves both the button's click and the animation's event. It passes on
    // whichever of the two `at` asks for; for other steps maybe() does nothing.
    r.operation("boom", [this] { maybe(at == Step::Event ? Step::Event : Step::Binding); });
  }
};

// First in creation order: every frame it writes the frame number to the store, requests the
// destroy of a fresh object, starts a timer due this frame and runs the case's hook.
struct Witness : Cloneable<Witness> {
  static constexpr std::string_view kTypeName = "Witness";
  std::int32_t frames = 0;
  int fired = 0;
  std::vector<Ref> doomed;
  std::function<void(int)> hook;

  // The work is requested before the hook runs, so an exception set off by the hook comes when a
  // destroy, a store write and a timer are already pending. The Ref in `doomed` turns empty once
  // the victim is really destroyed.
  void onUpdate() override {
    ++frames;
    world().store().setInt("frames", frames);
    Object& victim = world().createObject("victim");
    doomed.emplace_back(victim);
    world().destroy(victim);
    world().scheduler().after(*this, 0, [this] { ++fired; });
    if (hook) hook(frames);
  }
};

// Last in creation order: counts its per-frame steps.
struct Tail : Cloneable<Tail> {
  static constexpr std::string_view kTypeName = "Tail";
  int updates = 0;
  void onUpdate() override { ++updates; }
};

using StepAndKind = std::tuple<Step, Kind>;

struct StepErrorTest : ::testing::TestWithParam<StepAndKind> {};

TEST_P(StepErrorTest, TheRestOfTheFrameIsDoneAndOneLineNamesObjectClassAndStep) {
  const auto [step, kind] = GetParam();
  CountingWorld t;
  engine::World& w = t.w();

  Object& witnessObject = w.createObject("witness");
  Witness& witness = witnessObject.add<Witness>();
  w.awaken(witnessObject);

  Object& thrower = w.createObject("thrower");
  Thrower& th = thrower.add<Thrower>();
  th.at = step;
  th.kind = kind;
  std::string stepName = nameOf(step);
  switch (step) {
    // The thrower is still inactive when it is awakened, so its load and enable steps wait. They
    // then run inside setActive(), in the middle of the witness's own update.
    case Step::Load:
    case Step::Enable:  // activated by the witness's first per-frame step
      thrower.setActive(false);
      witness.hook = [&](int frame) {
        if (frame == 1) thrower.setActive(true);
      };
      break;
    // Frame 2, so that the thrower has been through a whole frame as an active object before it is
    // switched off.
    case Step::Disable:
      witness.hook = [&](int frame) {
        if (frame == 2) thrower.setActive(false);
      };
      break;
    case Step::Trigger: {  // the blade rests inside the tile's trigger: entered at the first
                           // physics step
      auto& box = thrower.add<engine::Collider>();
      box.shape = "box";
      box.isTrigger = true;
      w.createObject("blade").add<engine::Collider>().radius = 0.2f;
      break;
    }
    // The click reaches "boom" through the binding, and the log names the operation rather than
    // the kind of caller.
    case Step::Binding: {
      Object& button = w.createObject("button");
      button.add<engine::Button>().onClick = {engine::Binding{Ref(thrower), "boom"}};
      witness.hook = [&w, &button](int frame) {
        if (frame == 1) w.ui().click(button);
      };
      stepName = "operation boom";
      break;
    }
    // The event ties the clip "pop" to the operation "boom", and playOnStart sets the clip going,
    // so no hook is needed.
    case Step::Event: {
      auto& anim = thrower.add<engine::Animation>();
      anim.clips.push_back(engine::Animation::parseClip("pop: 0 0 0 0; 1 0 0 0"));
      anim.events.push_back(engine::Animation::parseEvent("pop 0 boom"));
      anim.playOnStart = "pop";
      stepName = "operation boom";
      break;
    }
    // Start, update, timer and sequence need no preparation here, since Thrower brings them about
    // itself.
    default:
      break;
  }
  // Comes after the switch because awakening may run load and enable at once: the step to throw
  // from, the added components and the inactive state have to be in place by then. The tail is
  // created afterwards, so its update follows the thrower's.
  w.awaken(thrower);
  Object& tailObject = w.createObject("tail");
  Tail& tail = tailObject.add<Tail>();
  w.awaken(tailObject);

  // Three frames cover the one that throws and at least one after it. The counts must equal the
  // frame number each time, so a lost or repeated update, timer or commit shows up in the frame
  // where it happens.
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    t.frame();
    EXPECT_EQ(witness.frames, frame);
    EXPECT_EQ(tail.updates, frame) << "per-frame steps after the thrower's still run";
    EXPECT_EQ(witness.fired, frame) << "the timer due this frame fired";
    ASSERT_EQ(witness.doomed.size(), static_cast<std::size_t>(frame));
    EXPECT_FALSE(witness.doomed.back()) << "the destroy requested this frame happened";
    EXPECT_EQ(t.store.commits, frame);
    EXPECT_EQ(t.store.committed["frames"], frame) << "this frame's write was committed";
  }
  EXPECT_TRUE(th.thrown) << "the case never reached its step";
  const std::string want = expectedLine(kind, stepName);
  int matching = 0;
  for (const std::string& line : t.log.lines()) matching += line == want ? 1 : 0;
  EXPECT_EQ(matching, 1) << "wanted the line: " << want << "\nlog:\n"
                         << ::testing::PrintToString(t.log.lines());
  // Together with the count above this means that the log holds the wanted line and nothing else:
  // the error is not reported a second time from further up.
  EXPECT_EQ(t.log.lines().size(), 1u) << ::testing::PrintToString(t.log.lines());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStepAndKind, StepErrorTest,
    ::testing::Combine(
        ::testing::Values(Step::Load, Step::Enable, Step::Start, Step::Update, Step::Trigger,
                          Step::Disable, Step::Timer, Step::Sequence, Step::Binding, Step::Event),
        ::testing::Values(Kind::Fault, Kind::OutOfRange, Kind::BadConversion, Kind::NotStd)),
    [](const ::testing::TestParamInfo<StepAndKind>& param) {
      // GoogleTest does not allow spaces in test names, so "animation event" becomes
      // "animationevent", as in animationevent_Fault.
      std::string name = nameOf(std::get<0>(param.param));
      std::erase(name, ' ');
      return name + "_" + nameOf(std::get<1>(param.param));
    });

// A service callback (an advertisement's event) that throws leaves the frame going on too.
TEST(ServiceCallbackErrorTest, IsLoggedAndTheFrameIsCommitted) {
  for (Kind kind : {Kind::Fault, Kind::OutOfRange, Kind::NotStd}) {
    SCOPED_TRACE(nameOf(kind));
    CountingWorld t;
    t.mainQueue.post([kind] { raise(kind); });
    t.frame();
    EXPECT_EQ(t.store.commits, 1);
    ASSERT_EQ(t.log.lines().size(), 1u);
    // rfind() with position 0 can match at the very start and nowhere else, so a result of 0 means
    // that the line begins with this text.
    EXPECT_EQ(t.log.lines()[0].rfind(kind == Kind::Fault ? "Fault in a service callback: "
                                                         : "Error in a service callback: ",
                                     0),
              0u)
        << t.log.lines()[0];
  }
}

// --- behaviours added at run time ----------------------------------------------------------

// Writes "<label>.<step>" for each step it receives.
struct Steps : Cloneable<Steps> {
  static constexpr std::string_view kTypeName = "Steps";
  std::string label;
  // Not owned, and used without a null check, so it has to be set before the first step runs;
  // addSteps() sees to that.
  std::vector<std::string>* out = nullptr;
  std::function<void()> onFirstUpdate;
  void note(const char* step) { out->push_back(label + "." + step); }
  void onLoad() override { note("load"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onUpdate() override {
    note("update");
    // The hook is taken out before it is called, so it runs once, even though onUpdate() comes
    // round every frame.
    if (auto call = std::exchange(onFirstUpdate, nullptr)) call();
  }
  void onDisable() override { note("disable"); }
};

struct AddedBehaviourTest : ::testing::Test {
  testing_support::TestWorld t;
  std::vector<std::string> journal;

  // The label is set before the steps can run: add() on a live object runs some inside it.
  Steps& addSteps(Object& o, const std::string& label) {
    auto owned = std::make_unique<Steps>();
    owned->label = label;
    owned->out = &journal;
    // The object takes over ownership, and the pointer is empty afterwards. The cast back is valid
    // because the behaviour attached is the Steps made above.
    return static_cast<Steps&>(o.attach(std::move(owned)));
  }
  using Journal = std::vector<std::string>;
};

TEST_F(AddedBehaviourTest, OnALiveObjectLoadAndEnableRunInsideTheAddThenStartAndUpdate) {
  Object& o = t.w().createObject("o");
  addSteps(o, "first");
  t.w().awaken(o);
  t.frame();
  journal.clear();

  addSteps(o, "added");
  EXPECT_EQ(journal, (Journal{"added.load", "added.enable"}));
  t.frame();
  // "added.start" stands before "first.update": pending start steps run before the frame's
  // updates, even for a behaviour that comes later on the object.
  EXPECT_EQ(journal,
            (Journal{"added.load", "added.enable", "added.start", "first.update", "added.update"}));
}

TEST_F(AddedBehaviourTest, AddedDuringAFrameStartsAtTheLateStartAndUpdatesNextFrame) {
  Object& o = t.w().createObject("o");
  Steps& first = addSteps(o, "first");
  t.w().awaken(o);
  // The add happens inside the first behaviour's update. Load and enable run at once and start
  // still comes in this frame, after the updates; the added behaviour's own first update waits for
  // the next frame.
  first.onFirstUpdate = [&] { addSteps(o, "added"); };
  journal.clear();
  t.frame();
  EXPECT_EQ(journal,
            (Journal{"first.start", "first.update", "added.load", "added.enable", "added.start"}));
  journal.clear();
  t.frame();
  EXPECT_EQ(journal, (Journal{"first.update", "added.update"}));
}

TEST_F(AddedBehaviourTest, OnAnInactiveObjectTheStepsWaitForItsActivation) {
  struct Case {
    const char* name;
    bool parentInactive;  // inactive through its parent rather than itself
  };
  for (const Case c : {Case{"itself", false}, Case{"its parent", true}}) {
    SCOPED_TRACE(c.name);
    journal.clear();
    testing_support::TestWorld fresh;
    Object& parent = fresh.w().createObject("parent");
    Object& o = fresh.w().createObject("o", &parent);
    fresh.w().awaken(parent);
    fresh.frame();
    Object& switched = c.parentInactive ? parent : o;
    // Switched off after a full frame, so the object is already live and merely inactive when the
    // behaviour is added. Load and enable then wait for setActive(true) and run inside that call,
    // also when the parent is the one switched.
    switched.setActive(false);

    addSteps(o, "added");
    fresh.frame();
    EXPECT_TRUE(journal.empty()) << ::testing::PrintToString(journal);
    switched.setActive(true);
    EXPECT_EQ(journal, (Journal{"added.load", "added.enable"}));
    fresh.frame();
    EXPECT_EQ(journal, (Journal{"added.load", "added.enable", "added.start", "added.update"}));
  }
}

TEST_F(AddedBehaviourTest, ObjectsStillBeingBuiltAndTemplatesRunNothingOnAdd) {
  Object& built = t.w().createObject("built");
  addSteps(built, "built");
  Object& tmpl = t.w().createTemplate("tmpl");
  addSteps(tmpl, "tmpl");
  EXPECT_TRUE(journal.empty()) << "nothing runs before awaken()";
  t.w().awaken(built);
  // Awakening a template runs no steps, so the journal ends up with those of "built" alone.
  t.w().awaken(tmpl);
  t.frame();
  EXPECT_EQ(journal, (Journal{"built.load", "built.enable", "built.start", "built.update"}));
}

}  // namespace
