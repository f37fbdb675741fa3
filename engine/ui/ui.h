#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/creation_order.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/system.h"

namespace engine {

class Component;
class Object;
class TextField;
class World;

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom left
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// The part of a screen inside its safe area (World::safeArea), never less than nothing: where
// the canvases, the banners and the host's notices keep.
ScreenRect safeRectOf(Vec2 screen, const Insets& safe);

// The UI's layout and pointer events.
//
// Layout: a root object with a Canvas holds the UI below it, inside the screen's safe area
// (World::safeArea). The canvas's reference resolution is scaled uniformly to fit the safe
// area; the canvas then takes the safe area's whole height, and its whole width up to the
// reference's shape: on a screen taller than the reference it reaches every edge of the safe
// area, so controls anchored to an edge sit at that edge of a tall phone; on a wider screen it
// is centred, the field showing around it. An element with a Rect is placed by its anchors
// (fractions of the parent's rect) and offsets (reference pixels, scaled with the canvas); an
// element without one fills its parent. A Canvas on an object that is not a root is ignored.
//
// Drawing order, which is also what lies on top for the pointer: canvases by sortOrder, then
// creation order; within a canvas, hierarchy order (a parent before its children, children
// in order), later on top.
//
// Pointer events, once per frame before the per-frame steps: the element under the pointer
// is the top-most active one that catches the pointer (a Button, a UiEvents, or an Image with
// raycastTarget). It reaches the nearest Button or UiEvents at or above it, as a press on a
// button's label reaches the button. Enter and exit bindings run when the element under the
// pointer changes; down on a press; up on the release, for the element that got the down;
// a press and a release over the same Button that is interactable and active runs its
// onClick bindings in order. The pointer stays the game's too: nothing here hides a press
// from the behaviours.
//
// Text fields (TextField) catch the pointer too: a press on one focuses it, a press anywhere
// else ends its editing; the focused field is the one that takes the typing.
class Ui final : public System {
 public:
  static constexpr std::string_view kSystemName = "UI";
  explicit Ui(World& world) : world_(world) {}

  // Step 4 of the frame, before the per-frame steps.
  void update();
  // At the frame's UI events: the key shortcuts press their buttons, the field being edited
  // takes the typing, then the pointer (update()). The shortcuts go first, while the field that
  // takes this frame's keys still has the focus that Enter or Escape is about to end.
  void frameStep(FrameStep step) override;
  void componentAttached(Object& object, Component& component) override;
  void objectRemoved(Object& object) override;

  // --- layout ----------------------------------------------------------------------------
  // The element's rectangle on screen; an empty rect at the origin outside any canvas.
  ScreenRect screenRect(const Object& object) const;
  // Screen pixels per reference pixel of the element's canvas (1 outside any canvas).
  float scaleOf(const Object& object) const;
  // The root object whose Canvas lays the element out, or null.
  static Object* canvasRootOf(const Object& object);
  // Every active UI element in drawing order (see above). Kept between calls and laid out again
  // only after objects, parents, active flags or components change or a canvas's sortOrder
  // does; the list is valid until then.
  const std::vector<Object*>& elementsInDrawOrder() const;

  // --- pointer ---------------------------------------------------------------------------
  // The top-most active UI element under a screen point that catches the pointer, if any.
  Object* hit(Vec2 screenPoint) const;
  // Whether the pointer is now over a UI element that catches it.
  bool pointerOverUi() const;
  // The element under the pointer as of the last update, or null.
  Object* hoveredObject() const { return hovered_.get(); }
  // The Button or UiEvents object that got the down of the press being held, or null.
  Object* pressedObject() const { return holding_ ? pressed_.get() : nullptr; }
  // Whether a button shows pressed: it got the down and the pointer is still over it.
  bool showsPressed(const Object& button) const;

  // --- text entry ------------------------------------------------------------------------
  // The text field being edited: active, interactable and focused; null when none is.
  TextField* focusedField() const;
  // Starts editing a field (an object with a TextField that is active and interactable), or
  // with anything else (null included) ends the editing of the one being edited. Each field
  // whose focus changed shows it at once.
  void focus(Object* field);

  // Presses a button as a click would, honouring its interactable flag and whether it is
  // active. Returns whether its bindings ran.
  bool click(Object& buttonObject);

  // Runs bindings in order through the operation dispatcher; a binding whose target is gone
  // or lacks the operation gets one fault line naming `owner` and `step`, and the next one
  // still runs.
  void runBindings(const Component& owner, const std::vector<Binding>& bindings,
                   std::string_view step);

 private:
  // Clicks the buttons whose keys were pressed this frame. Which buttons answer is decided
  // before any is clicked, so a key that opens a panel does not also press a button on it.
  void pressKeyShortcuts();
  // Whether a press at the middle of the button would reach it.
  bool reachable(const Object& button) const;
  void hover(Object* top);
  void press(Object* top);
  void release(Vec2 at);

  World& world_;
  CreationOrder shortcuts_;  // the live non-template objects with a KeyShortcut
  // The drawing order as of structure version orderVersion_, and its canvases' sort orders.
  mutable std::vector<Object*> order_;
  mutable std::vector<std::pair<std::int32_t, Object*>> canvases_;
  mutable std::uint64_t orderVersion_ = 0;
  mutable bool orderValid_ = false;
  Ref hovered_;
  Ref pressed_;
  Ref focused_;
  bool holding_ = false;  // a press is being held, over the UI or not
  Vec2 lastPosition_{};   // the pointer at the last update
};

}  // namespace engine
