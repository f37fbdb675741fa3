/*
 * Checks that a key press clicks a button only when a pointer press at the button's middle would
 * reach it. The fixture sets up a canvas for the buttons and, outside it, an object whose
 * operations write their names into a journal. A test builds keyed buttons, queues a key and runs
 * a frame, then reads from the journal which bindings ran and in what order. Covered are elements
 * lying over a button, two buttons that share one key, and copies made from a template.
 */
#include "engine/ui/key_shortcut.h"

#include <gtest/gtest.h>

#include "engine/ui/activator.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "tests/support/test_world.h"

using engine::Activator;
using engine::Binding;
using engine::Button;
using engine::Canvas;
using engine::Cloneable;
using engine::Image;
using engine::Input;
using engine::KeyShortcut;
using engine::Object;
using engine::Rect;
using engine::Ref;
using engine::Vec2;

namespace {

// Operations that write their name into a journal, for the buttons to call.
struct Probe : Cloneable<Probe> {
  static constexpr std::string_view kTypeName = "Probe";
  // Not owned, and null until the fixture sets it. The operations read it only when called, so it
  // may be set after the component is added, but before the first click.
  std::vector<std::string>* out = nullptr;
  void reflect(engine::Reflector& r) override {
    for (const char* op : {"pause", "resume", "submit"})
      r.operation(op, [this, op] { out->push_back(op); });
  }
};

struct KeyShortcutTest : ::testing::Test {
  testing_support::TestWorld t;
  std::vector<std::string> journal;
  Object* canvas = nullptr;
  Object* machine = nullptr;
  Object* layer = nullptr;  // where new elements go: the canvas unless a test says otherwise

  void SetUp() override {
    // Half of 1080 by 1920 in each direction, the canvas size the tests give to a panel that
    // should cover everything.
    t.w().setScreenSize({540, 960});
    canvas = &t.w().createObject("Canvas");
    canvas->add<Canvas>();
    // A root object rather than a child of the canvas, so destroying a case's layer leaves the
    // target of the bindings alone.
    machine = &t.w().createObject("Machine");
    machine->add<Probe>().out = &journal;
    layer = canvas;
  }

  // An element centred on a reference point measured from its parent's centre.
  Object& element(const std::string& name, Vec2 centre, Vec2 size, Object* parent = nullptr) {
    Object& o = t.w().createObject(name, parent ? parent : layer);
    Rect& r = o.add<Rect>();
    // With both anchors on the parent's middle the offsets alone fix place and size, whatever the
    // size of the parent.
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    r.offsetMin = {centre.x - size.x / 2, centre.y - size.y / 2};
    r.offsetMax = {centre.x + size.x / 2, centre.y + size.y / 2};
    return o;
  }
  // Places the button at its parent's centre, 400 by 200, so any element centred on the same
  // parent lies over its middle.
  Object& keyed(const std::string& name, const char* key, std::vector<Binding> onClick,
                Object* parent = nullptr) {
    Object& o = element(name, {0, 0}, {400, 200}, parent);
    o.add<Button>().onClick = std::move(onClick);
    o.add<KeyShortcut>().key = key;
    return o;
  }
  Binding call(const char* op) { return Binding{Ref(*machine), op}; }
  // The key is only queued until the frame runs, so what a click did can be checked as soon as
  // this returns.
  void press(Input::Key key) {
    t.w().input().keyPressed(key);
    t.frame();
  }
};

TEST_F(KeyShortcutTest, AKeyClicksItsButtonOnlyWhereAPressAtItsMiddleWouldReachIt) {
  struct Case {
    const char* name;
    void (*arrange)(KeyShortcutTest&, Object& button);
    bool clicked;
  };
  const Case cases[] = {
      {"nothing over it", [](KeyShortcutTest&, Object&) {}, true},
      {"its own label over it",
       [](KeyShortcutTest& f, Object& b) {
         // A child of the button, so a press that lands on it still counts as a press on the
         // button.
         f.element("Label", {0, 0}, {300, 100}, &b).add<Image>();
       },
       true},
      {"an image over it that lets the pointer through",
       [](KeyShortcutTest& f, Object&) {
         f.element("Glass", {0, 0}, {1080, 1920}).add<Image>().raycastTarget = false;
       },
       true},
      {"a panel over it",
       [](KeyShortcutTest& f, Object&) {
         f.element("Menu", {0, 0}, {1080, 1920}).add<Image>();
       },
       false},
      {"a panel over one end of it, not its middle",
       [](KeyShortcutTest& f, Object&) {
         // Spans x from 100 to 200 while the button spans -200 to 200: its right end is covered,
         // its middle at 0 is free.
         f.element("Tab", {150, 0}, {100, 200}).add<Image>();
       },
       true},
      {"a panel over it that is hidden",
       [](KeyShortcutTest& f, Object&) {
         Object& menu = f.element("Menu", {0, 0}, {1080, 1920});
         menu.add<Image>();
         menu.setActive(false);
       },
       true},
      {"not interactable",
       [](KeyShortcutTest&, Object& b) { b.get<Button>()->interactable = false; }, false},
      {"inactive", [](KeyShortcutTest&, Object& b) { b.setActive(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    layer = &t.w().createObject("Case", canvas);  // everything of this case, gone with it
    Object& button = keyed("Slice", "enter", {call("submit")});
    // Has to come after the button is made: among siblings the later one is drawn on top, and a
    // panel created first would cover nothing.
    c.arrange(*this, button);
    press(Input::Key::Enter);
    EXPECT_EQ(journal, c.clicked ? std::vector<std::string>{"submit"} : std::vector<std::string>{});
    press(Input::Key::Escape);  // another key
    EXPECT_EQ(journal.size(), c.clicked ? 1u : 0u);
    // Takes the button and whatever was arranged around it along, so that no earlier button
    // answers the next case's Enter. The pointer is stale until the next round sets it again.
    t.w().destroy(*layer);
    t.frame();
  }
}

TEST_F(KeyShortcutTest, EscapeWithThePausePanelUpAnswersOnlyThePanelsButton) {
  // The pause button and the panel's resume button share the key; the panel, drawn later,
  // covers the pause button while it is up.
  Object& pause = keyed("Pause", "escape", {call("pause")});
  // Created after the pause button under the same parent, which is what puts it on top.
  Object& panel = element("PausePanel", {0, 0}, {1080, 1920});
  panel.add<Image>();
  // Supplies the "activate" and "deactivate" operations that the two buttons' bindings name.
  panel.add<Activator>();
  panel.setActive(false);
  // Added only now because the binding needs the panel to exist. Bindings run in list order, so
  // the press is journaled before the panel comes up.
  pause.get<Button>()->onClick.push_back(Binding{Ref(panel), "activate"});
  keyed("Resume", "escape", {call("resume"), Binding{Ref(panel), "deactivate"}}, &panel);

  // This press brings up the panel, and with it a second button on the same key. One entry in the
  // journal shows that the resume button did not also answer the press that revealed it.
  press(Input::Key::Escape);
  EXPECT_EQ(journal, (std::vector<std::string>{"pause"})) << "the resume button was hidden";
  EXPECT_TRUE(panel.activeSelf());
  press(Input::Key::Escape);
  EXPECT_EQ(journal, (std::vector<std::string>{"pause", "resume"}))
      << "the covered pause button must not pause again";
  EXPECT_FALSE(panel.activeSelf());
  // With the panel gone the pause button's middle is free again, so the key goes back to it.
  press(Input::Key::Escape);
  EXPECT_EQ(journal, (std::vector<std::string>{"pause", "resume", "pause"}));
}

TEST_F(KeyShortcutTest, ACopyOfAButtonAnswersItsKeyAndTheTemplateNever) {
  // The template sits where a press would reach it, but a template is never part of the game.
  Object& original = t.w().createTemplate("SliceTemplate", canvas);
  Rect& r = original.add<Rect>();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  // The binding points at an object outside the template, so the copy's click lands in the same
  // journal.
  original.add<Button>().onClick = {call("submit")};
  original.add<KeyShortcut>().key = "enter";
  press(Input::Key::Enter);
  EXPECT_TRUE(journal.empty());

  Object& copy = t.w().instantiate(original, {}, {});
  copy.setParent(canvas);  // a copy is made as a root
  press(Input::Key::Enter);
  EXPECT_EQ(journal, (std::vector<std::string>{"submit"}));
  t.w().destroy(copy);
  t.frame();
  press(Input::Key::Enter);
  EXPECT_EQ(journal.size(), 1u) << "a destroyed copy must not answer";
}

}  // namespace
