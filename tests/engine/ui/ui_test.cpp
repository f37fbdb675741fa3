/*
 * Drives a test world through its pointer input and checks where UI elements lie, which of them
 * takes the pointer and which bindings run. The fixture sets up a canvas and a machine object
 * whose Probe operations append their names to a shared journal. Tests bind elements to those
 * operations, send pointer events and run a frame, so the journal records what ran and in which
 * order. The pointer helpers end with a frame so that the input is handled, while layout queries
 * are made right after a change without one.
 */
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "tests/support/test_world.h"

using engine::Binding;
using engine::Button;
using engine::Canvas;
using engine::Cloneable;
using engine::Image;
using engine::Object;
using engine::Rect;
using engine::Ref;
using engine::ScreenRect;
using engine::UiEvents;
using engine::Vec2;

namespace {

// Operations that write their name into a journal, for bindings to call.
struct Probe : Cloneable<Probe> {
  static constexpr std::string_view kTypeName = "Probe";
  // Not owned, and read only when an operation runs, so it must be set after add and before the
  // first click.
  std::vector<std::string>* out = nullptr;
  void reflect(engine::Reflector& r) override {
    // The operation keeps the pointer op, which stays valid because string literals live for the
    // whole program.
    for (const char* op : {"ping", "pong", "enter", "exit", "down", "up", "click"})
      r.operation(op, [this, op] { out->push_back(op); });
  }
};

// Records what the game sees of the pointer in its per-frame step.
struct PointerWatcher : Cloneable<PointerWatcher> {
  static constexpr std::string_view kTypeName = "PointerWatcher";
  std::vector<bool> held, pressed;
  void onUpdate() override {
    held.push_back(world().input().held());
    pressed.push_back(world().input().pressed());
  }
};

void expectRect(const ScreenRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.w, w, 1e-3f);
  EXPECT_NEAR(r.h, h, 1e-3f);
}

// Each test gets a new fixture, so no world or journal carries over. canvas and machine point to
// objects of the world t. The helper at holds only for the 540 x 960 screen without insets:
// at({-300, 0}) is (120, 480).
struct UiTest : ::testing::Test {
  testing_support::TestWorld t;
  std::vector<std::string> journal;
  Object* canvas = nullptr;
  Object* machine = nullptr;

  void SetUp() override {
    t.w().setScreenSize({540, 960});  // half the reference resolution: 1 ref px = 0.5 px
    canvas = &t.w().createObject("Canvas");
    canvas->add<Canvas>();
    machine = &t.w().createObject("Machine");
    machine->add<Probe>().out = &journal;
  }

  // An element placed by reference pixels: its centre and size inside its parent's centre.
  Object& element(const std::string& name, Vec2 centre, Vec2 size, Object* parent = nullptr) {
    Object& o = t.w().createObject(name, parent ? parent : canvas);
    Rect& r = o.add<Rect>();
    // With both anchors at the parent's centre the offsets alone give position and size. A centre
    // of {200, 200} and a size of {100, 100} give offsets from 150 to 250 on both axes.
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    r.offsetMin = {centre.x - size.x / 2, centre.y - size.y / 2};
    r.offsetMax = {centre.x + size.x / 2, centre.y + size.y / 2};
    return o;
  }
  Button& button(const std::string& name, Vec2 centre, std::vector<std::string> ops,
                 Object* parent = nullptr) {
    Button& b = element(name, centre, {200, 100}, parent).add<Button>();
    for (auto& op : ops) b.onClick.push_back(Binding{Ref(*machine), op});
    return b;
  }
  // The screen point of a reference point measured from the canvas centre.
  static Vec2 at(Vec2 ref) { return {270 + ref.x * 0.5f, 480 + ref.y * 0.5f}; }

  void moveTo(Vec2 p) {
    t.w().input().pointerMove(p);
    t.frame();
  }
  void pressAt(Vec2 p) {
    t.w().input().pointerDown(p);
    t.frame();
  }
  void releaseAt(Vec2 p) {
    t.w().input().pointerUp(p);
    t.frame();
  }
  void tap(Vec2 p) {
    pressAt(p);
    releaseAt(p);
  }
  int faultLines() const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line, and the
    // comparison adds 1 or 0.
    for (const auto& line : t.log.lines()) n += line.rfind("Fault in", 0) == 0;
    return n;
  }
};

// --- layout ------------------------------------------------------------------------------

// The canvas fits the safe area uniformly: a taller screen gives it the whole height (so what
// is anchored to the top or the bottom goes there), a wider one centres it.
TEST_F(UiTest, CanvasFitsTheSafeAreaUniformlyAndTakesItsHeight) {
  struct Case {
    Vec2 screen;
    engine::Insets safe;
    ScreenRect canvas;  // expected
    float scale;
  };
  // The scale is the smaller of width / 1080 and height / 1920 of the safe area, and y counts from
  // the bottom. A 1000 x 1000 screen gives 1000 / 1920, so the canvas is 562.5 wide with 218.75
  // free on each side. The upright phone has 2532 - 141 - 102 = 2289 of safe height, all of which
  // the canvas takes, while its width sets the scale.
  const Case cases[] = {
      {{540, 960}, {}, {0, 0, 540, 960}, 0.5f},
      {{1080, 1920}, {}, {0, 0, 1080, 1920}, 1},
      {{1000, 1000}, {}, {218.75f, 0, 562.5f, 1000}, 1000.0f / 1920},  // wide: centred
      {{540, 1200}, {}, {0, 0, 540, 1200}, 0.5f},  // a taller phone: edge to edge
      // A phone's notch above and home bar below (390 x 844 at three pixels a point).
      {{1170, 2532}, {0, 141, 0, 102}, {0, 102, 1170, 2289}, 1170.0f / 1080},
      // The same phone turned: the notch to one side.
      {{2532, 1170},
       {141, 0, 141, 63},
       {(2532 - 1107 * 9.0f / 16) / 2, 63, 1107 * 9.0f / 16, 1107},
       1107.0f / 1920},
  };
  Object& badge = element("Badge", {0, 0}, {200, 100});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
    t.w().setScreenSize(c.screen);
    t.w().setSafeArea(c.safe);
    // No frame runs after the setters, so a rectangle kept from the previous screen would fail
    // here.
    expectRect(t.w().ui().screenRect(*canvas), c.canvas.x, c.canvas.y, c.canvas.w, c.canvas.h);
    const ScreenRect r = t.w().ui().screenRect(badge);
    EXPECT_NEAR(r.w / r.h, 2.0f, 1e-4f) << "the element keeps its shape";
    EXPECT_NEAR(r.x + r.w / 2, c.canvas.x + c.canvas.w / 2, 1e-2f);
    EXPECT_NEAR(r.y + r.h / 2, c.canvas.y + c.canvas.h / 2, 1e-2f);
    EXPECT_NEAR(t.w().ui().scaleOf(badge), c.scale, 1e-5f);
  }
}

TEST_F(UiTest, AnchorsAreFractionsOfTheParentAndOffsetsScaleWithTheCanvas) {
  t.w().setScreenSize({540, 1200});  // scale 0.5, canvas from y = 120 to 1080 in the safe area
  t.w().setSafeArea({0, 120, 0, 120});
  Object& strip = t.w().createObject("Strip", canvas);
  Rect& r = strip.add<Rect>();
  // A quarter of the 960-high canvas is 240, starting at y = 120. The offsets of 10 become 5
  // pixels a side, which leaves 530 by 230 at (5, 125).
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0.25f};
  r.offsetMin = {10, 10};
  r.offsetMax = {-10, -10};
  expectRect(t.w().ui().screenRect(strip), 5, 125, 530, 230);

  Object& fill = t.w().createObject("Fill", &strip);  // no Rect: fills its parent
  expectRect(t.w().ui().screenRect(fill), 5, 125, 530, 230);

  Object& corner = t.w().createObject("Corner", &fill);
  Rect& cr = corner.add<Rect>();
  // Both anchors sit on the parent's top right corner, (535, 355). Offsets of -40 and -20 become
  // -20 and -10 pixels, so the rectangle starts at (515, 345).
  cr.anchorMin = cr.anchorMax = {1, 1};
  cr.offsetMin = {-40, -20};
  cr.offsetMax = {0, 0};
  expectRect(t.w().ui().screenRect(corner), 515, 345, 20, 10);

  Object& loose = t.w().createObject("Loose");  // not under a canvas
  expectRect(t.w().ui().screenRect(loose), 0, 0, 0, 0);
}

// --- clicks ------------------------------------------------------------------------------

TEST_F(UiTest, PressAndReleaseOverAButtonRunsItsBindingsInOrderOnlyWhenItCanBeUsed) {
  struct Case {
    const char* name;
    bool interactable;
    bool parentActive;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"usable", true, true, {"ping", "pong", "ping"}},
      {"not interactable", false, true, {}},
      {"inside an inactive panel", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs by pointer and through Ui::click, since both ways must obey the same
    // conditions.
    for (bool scripted : {false, true}) {
      journal.clear();
      Object& panel = t.w().createObject("Panel", canvas);
      Button& b = button("Go", {0, 0}, {"ping", "pong", "ping"}, &panel);
      b.interactable = c.interactable;
      panel.setActive(c.parentActive);
      if (scripted)
        EXPECT_EQ(t.w().ui().click(b.object()), !c.expected.empty());
      else
        tap(at({0, 0}));
      EXPECT_EQ(journal, c.expected) << (scripted ? "Ui::click" : "pointer");
      t.w().destroy(panel);
      t.frame();
    }
  }
}

TEST_F(UiTest, ABindingWhoseTargetIsGoneLogsAFaultAndTheNextStillRuns) {
  Object& doomed = t.w().createObject("Doomed");
  doomed.add<Probe>().out = &journal;
  Button& b = button("Go", {0, 0}, {});
  // Only the third and fifth entries can run: the others name a destroyed object, no object, and
  // the canvas, which has no Probe. The journal therefore shows pong before ping.
  b.onClick = {Binding{Ref(doomed), "ping"}, Binding{Ref(), "ping"}, Binding{Ref(*machine), "pong"},
               Binding{Ref(*canvas), "ping"}, Binding{Ref(*machine), "ping"}};
  t.w().destroy(doomed);
  t.frame();
  tap(at({0, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"pong", "ping"}));
  EXPECT_EQ(faultLines(), 3) << "the dead target, the unset one and the missing operation";
  EXPECT_TRUE(t.log.contains("Fault in \"Go\" (Button, onClick)"));
  EXPECT_TRUE(t.log.contains("has no operation ping"));
}

// The hold belongs to the button that was pressed. Leaving it does not end the hold; the place of
// the release decides. The point {0, 600} lies clear of both buttons.
TEST_F(UiTest, AClickNeedsThePressAndTheReleaseOnTheSameButton) {
  button("A", {-300, 0}, {"ping"});
  button("B", {300, 0}, {"pong"});
  pressAt(at({-300, 0}));
  moveTo(at({300, 0}));
  releaseAt(at({300, 0}));
  EXPECT_TRUE(journal.empty()) << "press on A, release on B clicks neither";

  pressAt(at({-300, 0}));
  moveTo(at({0, 600}));
  moveTo(at({-300, 0}));
  releaseAt(at({-300, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"})) << "leaving and coming back still counts";

  journal.clear();
  pressAt(at({0, 600}));
  releaseAt(at({300, 0}));
  EXPECT_TRUE(journal.empty()) << "a press that began off the buttons clicks nothing";
}

// Both events arrive before a frame has looked at the pointer, so comparing its state once a frame
// would miss the tap. The second frame shows that the click is not repeated.
TEST_F(UiTest, AQuickTapBetweenTwoFramesClicksOnce) {
  button("Go", {0, 0}, {"ping"});
  t.w().input().pointerDown(at({0, 0}));
  t.w().input().pointerUp(at({0, 0}));
  t.frame();
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"}));
}

// Events must be handled in the order they came: the release clicks A, and only then does the
// press start a hold on B, which needs its own release.
TEST_F(UiTest, ReleaseAndNewPressInOneFrameEndTheOldHoldFirst) {
  button("A", {-300, 0}, {"ping"});
  button("B", {300, 0}, {"pong"});
  pressAt(at({-300, 0}));
  t.w().input().pointerUp(at({-300, 0}));
  t.w().input().pointerDown(at({300, 0}));
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"})) << "A's click, B only pressed";
  releaseAt(at({300, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"ping", "pong"}));
}

// --- pointer events ----------------------------------------------------------------------

TEST_F(UiTest, EnterDownUpClickExitComeInThatOrder) {
  Object& o = element("Slot", {0, 0}, {200, 200});
  UiEvents& ev = o.add<UiEvents>();
  ev.pointerEnter = {Binding{Ref(*machine), "enter"}};
  ev.pointerExit = {Binding{Ref(*machine), "exit"}};
  ev.pointerDown = {Binding{Ref(*machine), "down"}};
  ev.pointerUp = {Binding{Ref(*machine), "up"}};
  o.add<Button>().onClick = {Binding{Ref(*machine), "click"}};

  moveTo(at({0, 600}));
  EXPECT_TRUE(journal.empty());
  moveTo(at({0, 0}));
  moveTo(at({50, 50}));  // moving within the element enters nothing new
  pressAt(at({50, 50}));
  releaseAt(at({50, 50}));
  moveTo(at({0, 600}));
  EXPECT_EQ(journal, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));

  journal.clear();
  pressAt(at({0, 0}));  // arriving and pressing in the same frame
  moveTo(at({0, 600}));
  releaseAt(at({0, 600}));
  EXPECT_EQ(journal, (std::vector<std::string>{"enter", "down", "exit", "up"}))
      << "the element that got the down hears the up, wherever it happens";
}

TEST_F(UiTest, EnteringAChildKeepsThePointerInsideItsParent) {
  Object& panel = element("Panel", {0, 0}, {600, 600});
  UiEvents& pe = panel.add<UiEvents>();
  pe.pointerEnter = {Binding{Ref(*machine), "enter"}};
  pe.pointerExit = {Binding{Ref(*machine), "exit"}};
  // The knob spans 150 to 250 and lies wholly inside the panel's 300, so moving onto it adds ping
  // without an exit of the panel, and leaving it adds pong without a second enter.
  Object& knob = element("Knob", {200, 200}, {100, 100}, &panel);
  UiEvents& ke = knob.add<UiEvents>();
  ke.pointerEnter = {Binding{Ref(*machine), "ping"}};
  ke.pointerExit = {Binding{Ref(*machine), "pong"}};

  moveTo(at({0, 0}));
  moveTo(at({200, 200}));
  moveTo(at({0, 0}));
  moveTo(at({0, 800}));
  EXPECT_EQ(journal, (std::vector<std::string>{"enter", "ping", "pong", "exit"}));
}

TEST_F(UiTest, ThePointerOverTheUiStillCountsForTheGame) {
  button("Go", {0, 0}, {"ping"});
  auto& watcher = machine->add<PointerWatcher>();
  t.w().awaken(*machine);
  t.frame();
  pressAt(at({0, 0}));
  EXPECT_TRUE(t.w().ui().pointerOverUi());
  ASSERT_FALSE(watcher.held.empty());
  EXPECT_TRUE(watcher.held.back());
  EXPECT_TRUE(watcher.pressed.back());
  t.frame();
  EXPECT_TRUE(watcher.held.back());
  releaseAt(at({0, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"}));
  moveTo(at({0, 700}));
  EXPECT_FALSE(t.w().ui().pointerOverUi());
}

// --- what lies on top --------------------------------------------------------------------

TEST_F(UiTest, TheTopMostElementThatCatchesThePointerTakesIt) {
  // Under spans x from -100 to 100 and Over from -50 to 150, so 40 lies on both and -80 on Under
  // alone.
  button("Under", {0, 0}, {"ping"});
  button("Over", {50, 0}, {"pong"});  // a later sibling draws on top
  tap(at({40, 0}));
  tap(at({-80, 0}));  // only Under is here
  EXPECT_EQ(journal, (std::vector<std::string>{"pong", "ping"}));

  journal.clear();
  // The cover fills the canvas and, as the last sibling, lies on top. It has no button, so once it
  // catches the pointer the journal stays at the one ping from the tap before.
  Object& cover = element("Cover", {0, 0}, {1080, 1920});
  Image& image = cover.add<Image>();
  image.raycastTarget = false;
  tap(at({-80, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"}))
      << "an image that lets the pointer through";
  image.raycastTarget = true;
  tap(at({-80, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"})) << "a cover catches the press";
  EXPECT_EQ(t.w().ui().hit(at({-80, 0})), &cover);
  cover.setActive(false);
  EXPECT_EQ(t.w().ui().hit(at({-80, 0}))->name(), "Under");
}

// The fixture's canvas was created first, so by creation order Lower would cover it; sort order 5
// against 1 reverses that. The canvases count as elements themselves, which makes the order Lower,
// Below, Canvas, OnTop.
TEST_F(UiTest, AHigherSortOrderCanvasLiesOnTopWhateverItsCreationOrder) {
  Object& top = *canvas;
  top.get<Canvas>()->sortOrder = 5;
  button("OnTop", {0, 0}, {"ping"}, &top);
  Object& lower = t.w().createObject("Lower");
  lower.add<Canvas>().sortOrder = 1;
  button("Below", {0, 0}, {"pong"}, &lower);
  tap(at({0, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"}));
  const auto order = t.w().ui().elementsInDrawOrder();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.front(), &lower);
  EXPECT_EQ(order.back()->name(), "OnTop");
}

// The drawing order is kept between frames; every change that moves it is seen.
TEST_F(UiTest, TheDrawingOrderFollowsEveryChange) {
  engine::Ui& ui = t.w().ui();
  Button& first = button("First", {0, 0}, {"ping"});
  // Each call asks the UI afresh, and except after the destroyed canvas no frame runs in between,
  // so a kept order that missed a change shows up as a wrong list.
  const auto names = [&] {
    std::vector<std::string> out;
    for (const Object* o : ui.elementsInDrawOrder()) out.push_back(o->name());
    return out;
  };
  const std::vector<std::string> start = names();
  ASSERT_EQ(start.back(), "First");

  Button& second = button("Second", {0, 0}, {"pong"});
  EXPECT_EQ(names().back(), "Second") << "a new element";
  second.object().setActive(false);
  EXPECT_EQ(names(), start) << "one hidden";
  second.object().setActive(true);
  second.object().setParent(&first.object());
  EXPECT_EQ(names().back(), "Second") << "a child after its parent";
  first.object().setActive(false);
  // start is Canvas, First; without its last entry only the canvas is left, so Second must vanish
  // with its parent although it is itself active.
  EXPECT_EQ(names(), std::vector<std::string>(start.begin(), start.end() - 1))
      << "a hidden parent hides its children";
  first.object().setActive(true);

  Object& other = t.w().createObject("Other");
  other.add<Canvas>().sortOrder = -1;
  EXPECT_EQ(names().front(), "Other") << "a canvas sorted below";
  // The field is written directly, with no call that tells the UI, so the order has to follow the
  // new value by itself.
  other.get<Canvas>()->sortOrder = 9;
  EXPECT_EQ(names().back(), "Other") << "its sort order changed in place";
  t.w().destroy(other);
  t.frame();
  EXPECT_EQ(names().back(), "Second") << "a destroyed canvas";
}

TEST_F(UiTest, APressOnAButtonsImageReachesTheButton) {
  Button& b = button("Go", {0, 0}, {"ping"});
  // Face has no Rect, so it covers the whole button, and no Button, so the press must climb to its
  // parent to find one.
  Object& face = t.w().createObject("Face", &b.object());
  face.add<Image>();  // fills the button and catches the pointer
  tap(at({0, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"ping"}));
}

// The pressed object keeps the hold until the release, while showsPressed also needs the pointer
// over it. Releasing outside ends the hold without a click.
TEST_F(UiTest, AButtonShowsPressedWhileHeldOverIt) {
  Button& b = button("Go", {0, 0}, {"ping"});
  engine::Ui& ui = t.w().ui();
  EXPECT_EQ(ui.pressedObject(), nullptr);
  pressAt(at({0, 0}));
  EXPECT_EQ(ui.pressedObject(), &b.object());
  EXPECT_TRUE(ui.showsPressed(b.object()));
  moveTo(at({0, 600}));
  EXPECT_EQ(ui.pressedObject(), &b.object());
  EXPECT_FALSE(ui.showsPressed(b.object())) << "dragged off, it looks released";
  releaseAt(at({0, 600}));
  EXPECT_EQ(ui.pressedObject(), nullptr);
  EXPECT_TRUE(journal.empty());
}

}  // namespace
