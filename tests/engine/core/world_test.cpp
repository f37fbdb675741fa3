/*
 * Drives a small engine world through frames and checks what its objects go through: lifecycle
 * order, tag and component look-ups, references, copies, parenting and a failing progress commit.
 * Behaviours defined here record the steps that reach them, and the tests compare those records
 * with exact lists. Load and enable happen at awakening or activation, while start and update wait
 * for a frame, so a typical lifecycle test creates, awakens and then runs frames. Destruction
 * waits for the end of a frame, so a Ref is used where an object is looked at afterwards.
 */
#include <gtest/gtest.h>

#include "tests/support/counting_store.h"
#include "tests/support/test_world.h"

using engine::Behaviour;
using engine::Cloneable;
using engine::Object;
using engine::Ref;

namespace {

// Writes each step it receives into a shared journal.
struct Journal : Cloneable<Journal> {
  static constexpr std::string_view kTypeName = "Journal";
  std::vector<std::string>* out = nullptr;
  void note(const char* step) {
    if (out) out->push_back(object().name() + "." + step);
  }
  void onLoad() override { note("load"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onUpdate() override { note("update"); }
  void onDisable() override { note("disable"); }
  void onFocusChanged(bool focused) override { note(focused ? "focus-back" : "focus-lost"); }
};

struct LifecycleTest : ::testing::Test {
  testing_support::TestWorld t;
  std::vector<std::string> journal;

  // The Journal is attached before the caller awakens the object, so its load step is recorded
  // too. An inactive object is switched off before awakening as well, which holds back its load
  // and enable.
  Object& make(const std::string& name, Object* parent = nullptr, bool active = true) {
    Object& o = t.w().createObject(name, parent);
    o.add<Journal>().out = &journal;
    if (!active) o.setActive(false);
    return o;
  }
};

// Awakening finishes one object, load then enable, before it turns to the child. A frame goes step
// by step instead: both starts run before the first update, so b has started by the time a
// updates.
TEST_F(LifecycleTest, LoadEnableStartThenUpdateInCreationOrder) {
  Object& a = make("a");
  make("b", &a);
  t.w().awaken(a);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.enable", "b.load", "b.enable"}));
  journal.clear();
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update"}));
}

TEST_F(LifecycleTest, FocusNoticesComeInTheNextFrameAfterStartsToActiveStartedBehaviours) {
  Object& a = make("a");
  Object& off = make("off", nullptr, false);
  t.w().awaken(a);
  t.w().awaken(off);
  // Two notices wait at once. The frame hands the first to both active behaviours before it turns
  // to the second, so loss and return of the focus arrive in the order they happened.
  t.w().noticeFocus(false);
  t.w().noticeFocus(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.enable"})) << "kept for the frame";
  journal.clear();
  make("late");  // created between frames: loaded at its awakening, started in the frame
  t.w().awaken(*t.w().findByName("late"));
  journal.clear();
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.start", "late.start", "a.focus-lost",
                                               "late.focus-lost", "a.focus-back", "late.focus-back",
                                               "a.update", "late.update"}));
  journal.clear();
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "late.update"})) << "each once";
}

// Destroys another object and throws when the focus goes.
struct FocusTrouble : Cloneable<FocusTrouble> {
  static constexpr std::string_view kTypeName = "FocusTrouble";
  Ref victim;
  void onFocusChanged(bool) override {
    if (victim) victim->setActive(false);
    throw std::runtime_error("no focus for me");
  }
};

TEST_F(LifecycleTest, AFocusStepThatThrowsOrDeactivatesAnotherEndsOnlyItself) {
  Object& first = t.w().createObject("first");
  Object& second = make("second");
  first.add<FocusTrouble>().victim = second;
  t.w().awaken(first);
  t.w().awaken(second);
  // Focus notices go to started behaviours, so both objects need a frame before the notice is
  // given.
  t.frame();
  journal.clear();
  t.w().noticeFocus(false);
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"second.disable"}))
      << "deactivated before its turn: no notice";
  ASSERT_FALSE(t.log.lines().empty());
  // An ordinary exception is logged as an Error with object, component type and step. An
  // engine::Fault gets the word Fault instead, as the Reacher test further down shows.
  EXPECT_EQ(t.log.lines().back(), R"(Error in "first" (FocusTrouble, focus): no focus for me)");
}

TEST_F(LifecycleTest, InactiveObjectLoadsWhenFirstActivated) {
  Object& a = make("a", nullptr, false);
  t.w().awaken(a);
  t.frame();
  EXPECT_TRUE(journal.empty());
  // Activation runs load and enable at once. Start waits for the frame, so switching off and on
  // before it adds a disable and an enable but no second load, and start still comes a single
  // time.
  a.setActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.enable"}));
  a.setActive(false);
  a.setActive(true);
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.enable", "a.disable", "a.enable",
                                               "a.start", "a.update"}));
}

TEST_F(LifecycleTest, DestroyHappensAtEndOfFrameWithChildren) {
  Object& a = make("a");
  Object& b = make("b", &a);
  t.w().awaken(a);
  // a and b dangle once the sweep has run, so the later checks go through these references, which
  // then read null.
  const Ref ra(a), rb(b);
  t.frame();
  t.w().destroy(a);
  EXPECT_NE(ra.get(), nullptr) << "a doomed object can still be found until the frame ends";
  journal.clear();
  t.frame();
  EXPECT_EQ(ra.get(), nullptr);
  EXPECT_EQ(rb.get(), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "b.update", "a.disable", "b.disable"}));
}

}  // namespace

namespace {

// A behaviour with a reference inside its own hierarchy and one outside it.
struct Holder : Cloneable<Holder> {
  static constexpr std::string_view kTypeName = "Holder";
  Ref inside;
  Ref outside;
  std::int32_t count = 0;
  void reflect(engine::Reflector& r) override {
    r.field("inside", inside);
    r.field("outside", outside);
    r.field("count", count);
  }
};

struct ObjectsTest : ::testing::Test {
  testing_support::TestWorld t;
};

TEST_F(ObjectsTest, CopyOfTemplateRepointsInnerReferencesAndKeepsOuterOnes) {
  Object& outer = t.w().createObject("outer");
  Object& tmpl = t.w().createTemplate("tile");
  // half is a child of the template, so the reference to it lies inside the copied hierarchy,
  // while outer stands apart. Copying the pointers as they are would leave the copy's inside aimed
  // at the template's child.
  Object& half = t.w().createTemplate("half", &tmpl);
  auto& h = tmpl.add<Holder>();
  h.inside = half;
  h.outside = outer;
  h.count = 7;
  tmpl.setActive(false);

  Object& copy = t.w().instantiate(tmpl, {1, 2, 3}, engine::Quat::euler(0, 0, 180));
  ASSERT_EQ(copy.childCount(), 1u);
  const auto& ch = copy.require<Holder>();
  EXPECT_EQ(ch.inside.get(), &copy.child(0)) << "inner reference must point into the copy";
  EXPECT_EQ(ch.outside.get(), &outer);
  EXPECT_EQ(ch.count, 7);
  EXPECT_FALSE(copy.activeSelf()) << "a copy keeps the template's active flag";
  EXPECT_FALSE(copy.isTemplate());
  EXPECT_EQ(copy.position(), (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(h.inside.get(), &half) << "the template itself is untouched";
}

TEST_F(ObjectsTest, TagLookupsSkipInactiveAndTemplatesInCreationOrder) {
  Object& a = t.w().createObject("a");
  Object& b = t.w().createObject("b");
  Object& c = t.w().createObject("c", &b);
  Object& tmpl = t.w().createTemplate("t");
  for (Object* o : {&a, &b, &c, &tmpl}) o->setTag("letter");
  a.setActive(false);
  EXPECT_EQ(t.w().findWithTag("letter"), &b);
  EXPECT_EQ(t.w().findAllWithTag("letter"), (std::vector<Object*>{&b, &c}));
  b.setActive(false);  // c is inactive in the hierarchy now
  EXPECT_EQ(t.w().findWithTag("letter"), nullptr);
  EXPECT_THROW(t.w().requireWithTag("letter"), engine::Fault);
}

// The tag look-ups keep each tag's objects as tags change: a re-tagged object takes its place
// by creation order, a destroyed one leaves, copies of templates join.
TEST_F(ObjectsTest, TagLookupsFollowRetaggingDestroysAndCopies) {
  engine::World& w = t.w();
  Object& a = w.createObject("a");
  Object& b = w.createObject("b");
  Object& c = w.createObject("c");
  Object& tmpl = w.createTemplate("t");
  tmpl.setTag("letter");
  // c gets the tag before a although it was created later, so a list kept in tagging order would
  // read c, a and fail the next check.
  c.setTag("letter");
  a.setTag("letter");
  EXPECT_EQ(w.withTag("letter"), (std::vector<Object*>{&a, &c})) << "creation order, not tag order";
  EXPECT_EQ(w.findWithTag("letter"), &a);

  a.setTag("burning");
  EXPECT_EQ(w.withTag("letter"), (std::vector<Object*>{&c}));
  EXPECT_EQ(w.withTag("burning"), (std::vector<Object*>{&a}));
  EXPECT_EQ(w.findWithTag("Untagged"), &b) << "the default tag is looked up like any other";

  // The copy brings the template's tag along and, as the newest object, stands after c. The
  // template itself stays out of the list.
  Object& copy = w.instantiate(tmpl, {}, {});
  EXPECT_EQ(w.withTag("letter"), (std::vector<Object*>{&c, &copy}));

  c.setActive(false);
  EXPECT_EQ(w.withTag("letter").size(), 2u) << "withTag lists inactive objects too";
  EXPECT_EQ(w.findAllWithTag("letter"), (std::vector<Object*>{&copy}));

  w.destroy(copy);
  EXPECT_EQ(w.findWithTag("letter"), &copy) << "a doomed object is found until the sweep";
  t.frame();
  EXPECT_EQ(w.withTag("letter"), (std::vector<Object*>{&c}));
  EXPECT_TRUE(w.withTag("nothing").empty());
}

// A plain component, not a Behaviour: get finds it, but it must stay out of behaviours().
struct Marker : Cloneable<Marker, engine::Component> {
  static constexpr std::string_view kTypeName = "Marker";
};
struct SpecialMarker : Cloneable<SpecialMarker, Marker> {
  static constexpr std::string_view kTypeName = "SpecialMarker";
};

// get<T> keeps each answer, the missing ones included, until a component is attached.
TEST_F(ObjectsTest, ComponentLookupsSeeComponentsAddedLater) {
  Object& o = t.w().createObject("o");
  // Asked before anything is attached, so that an answer of null is kept. Attaching a component
  // has to drop it, or the checks below would still get null.
  EXPECT_EQ(o.get<Marker>(), nullptr);
  EXPECT_EQ(o.get<Journal>(), nullptr);
  SpecialMarker& special = o.add<SpecialMarker>();
  EXPECT_EQ(o.get<Marker>(), &special) << "a derived class answers for its base";
  EXPECT_EQ(o.get<SpecialMarker>(), &special);
  o.add<Marker>();
  EXPECT_EQ(o.get<Marker>(), &special) << "the first in order, as before";
  Journal& journal = o.add<Journal>();
  EXPECT_EQ(o.get<Journal>(), &journal);
  EXPECT_EQ(o.get<Behaviour>(), &journal);
  EXPECT_EQ(o.behaviours(), (std::vector<Behaviour*>{&journal}));
  const Object& copy = t.w().instantiate(o, {}, {});
  EXPECT_NE(copy.get<SpecialMarker>(), nullptr);
  EXPECT_NE(copy.get<SpecialMarker>(), &special) << "a copy answers with its own components";
  EXPECT_EQ(copy.behaviours().size(), 1u);
}

TEST_F(ObjectsTest, SetParentKeepsWorldPositionExact) {
  Object& parent = t.w().createObject("parent");
  parent.setPosition({4, -2, 1});
  parent.setLocalScale({2, 2, 2});
  Object& o = t.w().createObject("o");
  o.setPosition({-3, 5, 0.5f});
  // The world point (-3, 5, 0.5) is (-3.5, 3.5, -0.25) in the parent's space: subtract (4, -2, 1),
  // then halve. Moving the parent to the origin below therefore carries o to (-7, 7, -0.5).
  o.setParent(&parent);
  EXPECT_EQ(o.position(), (engine::Vec3{-3, 5, 0.5f}));
  EXPECT_EQ(parent.children().back(), &o);
  parent.setPosition({0, 0, 0});
  EXPECT_NE(o.position(), (engine::Vec3{-3, 5, 0.5f})) << "children move with their parent";
}

TEST_F(ObjectsTest, ChildByIndexAndMissingChildFault) {
  Object& p = t.w().createObject("p");
  Object& c0 = t.w().createObject("c0", &p);
  EXPECT_EQ(&p.child(0), &c0);
  EXPECT_THROW(p.child(1), engine::Fault);
}

// A step that reaches through an unset reference ends alone; the next event still runs.
struct Reacher : Cloneable<Reacher> {
  static constexpr std::string_view kTypeName = "Reacher";
  Ref target;
  int before = 0, after = 0, updates = 0;
  void onStart() override {
    ++before;
    // With target unset this call throws an engine::Fault, so after stays 0 while before is
    // already 1.
    target->setActive(false);
    ++after;
  }
  void onUpdate() override { ++updates; }
};

TEST_F(ObjectsTest, MissingReferenceEndsOnlyThatStepWithOneLogLine) {
  Object& o = t.w().createObject("Machine");
  auto& r = o.add<Reacher>();
  // The reference gets a label but no object; the fault message names it by that label.
  r.target.setLabel("letterBox");
  t.w().awaken(o);
  t.frame();
  EXPECT_EQ(r.before, 1);
  EXPECT_EQ(r.after, 0);
  EXPECT_EQ(r.updates, 1) << "the per-frame step of the same frame still runs";
  ASSERT_EQ(t.log.lines().size(), 1u);
  EXPECT_EQ(t.log.lines()[0],
            "Fault in \"Machine\" (Reacher, start): reference letterBox is not set");
}

TEST_F(ObjectsTest, ReferenceToDestroyedObjectIsDetected) {
  Object& o = t.w().createObject("o");
  Ref r(o);
  t.w().destroy(o);
  t.frame();
  EXPECT_FALSE(r);
  EXPECT_THROW(r.require(), engine::Fault);
}

}  // namespace

namespace {

// Checks, at each enable step, that the object already counts as active in the hierarchy.
struct EnableProbe : Cloneable<EnableProbe> {
  static constexpr std::string_view kTypeName = "EnableProbe";
  // Shared by the probes on all objects, copies included, and it outlives a test, so the test sets
  // it to zero before it starts.
  static inline int wrong = 0;
  void onEnable() override {
    if (!object().activeInHierarchy()) ++wrong;
  }
};

// Whether an object and all of its parents are active, asked the long way.
bool activeByWalking(const Object& o) {
  for (const Object* at = &o; at != nullptr; at = at->parent())
    if (!at->activeSelf()) return false;
  return true;
}

// The kept answer against the walked one, after every change a game makes to flags and parents:
// activating, deactivating, moving under another parent or to the root, copying a hierarchy,
// destroying one. A fixed sequence of pseudo-random changes, so a failure repeats.
TEST_F(ObjectsTest, ActiveInTheHierarchyIsAlwaysWhatTheParentsSay) {
  EnableProbe::wrong = 0;
  // Held as references because a destroy takes the children along. Entries whose object went down
  // with a parent read null and are erased at the start of the next step.
  std::vector<Ref> objects;
  for (int i = 0; i < 12; ++i) {
    // Objects 0 to 2 are roots and the later ones hang three to a parent: 3 to 5 under 0, 6 to 8
    // under 1, 9 to 11 under 2. For i = 7, 7 / 3 - 1 gives 1.
    Object* parent = i >= 3 ? objects[static_cast<std::size_t>(i / 3 - 1)].get() : nullptr;
    Object& o = t.w().createObject("O" + std::to_string(i), parent);
    o.add<EnableProbe>();
    objects.emplace_back(&o);
  }
  for (const Ref& r : objects)
    if (!r->parent()) t.w().awaken(*r);
  std::uint32_t state = 12345;
  const auto next = [&](std::size_t n) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same in each run.
    // The low eight bits are dropped because they repeat after few rounds in a generator of this
    // kind. n must not be zero.
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>(state >> 8) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    std::erase_if(objects, [](const Ref& r) { return !r; });
    ASSERT_FALSE(objects.empty());
    Object& o = *objects[next(objects.size())];
    switch (next(6)) {
      case 0:
      case 1:
        o.setActive(!o.activeSelf());
        break;
      case 2: {
        Object& other = *objects[next(objects.size())];
        try {
          o.setParent(&other);
        } catch (const engine::Fault&) {
          // it would become its own descendant
        }
        break;
      }
      case 3:
        o.setParent(nullptr);
        break;
      case 4:
        // The limit is looked at before copying, so a copy of a large hierarchy can go past it. Of
        // the copy, just the root joins the list; its children are not picked or checked directly.
        if (t.w().objects().size() < 60) objects.emplace_back(&t.w().instantiate(o, {}, {}));
        break;
      default:
        if (objects.size() > 6) {
          t.w().destroy(o);
          // The sweep in this frame destroys o, which must not be touched afterwards; the
          // comparison below skips references that now read null.
          t.frame();
        }
        break;
    }
    for (const Ref& r : objects) {
      if (!r) continue;
      ASSERT_EQ(r->activeInHierarchy(), activeByWalking(*r)) << "step " << step;
    }
  }
  EXPECT_EQ(EnableProbe::wrong, 0);
}

TEST(WorldCommit, AFailingCommitIsReportedOnceAndRetriedEveryFrame) {
  testing_support::TestWorld t;
  // The world works on this very store, as the later switches of failing take effect inside it, so
  // the store is declared first and outlives the world.
  testing_support::CountingStore flaky;
  flaky.failing = true;
  engine::World w(engine::Services{t.log, flaky, t.resources, t.random, t.app, t.games, t.ads,
                                   t.registry, t.mainQueue});
  w.frame(engine::Time::kFixedFrame);
  w.frame(engine::Time::kFixedFrame);
  EXPECT_EQ(flaky.commits, 2);
  ASSERT_EQ(t.log.lines().size(), 1u);
  EXPECT_EQ(t.log.lines()[0], "The progress could not be saved yet: disk full");
  // One successful commit ends the first run of failures, so the failure in the fourth frame is
  // logged anew: two lines for three failed attempts.
  flaky.failing = false;
  w.frame(engine::Time::kFixedFrame);
  flaky.failing = true;
  w.frame(engine::Time::kFixedFrame);
  EXPECT_EQ(t.log.lines().size(), 2u) << "a new failure after a success is said again";
}

}  // namespace
