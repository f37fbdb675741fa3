#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_field.h"

namespace engine {

ScreenRect safeRectOf(Vec2 screen, const Insets& safe) {
  const float w = std::max(screen.x - safe.left - safe.right, 0.0f);
  const float h = std::max(screen.y - safe.top - safe.bottom, 0.0f);
  return {safe.left, safe.bottom, w, h};
}

namespace {

float fitScale(const Canvas& canvas, const ScreenRect& safe) {
  const Vec2 ref = canvas.referenceResolution;
  if (ref.x <= 0 || ref.y <= 0) return 1;
  return std::min(safe.w / ref.x, safe.h / ref.y);
}

// The canvas takes the safe area's whole height, and its width up to the reference's shape:
// on a screen taller than the reference it reaches from edge to edge of the safe area (the
// controls anchored to an edge stay at that edge); on a wider one it is centred, the field
// showing on either side.
ScreenRect canvasRect(const Canvas& canvas, const ScreenRect& safe) {
  const float s = fitScale(canvas, safe);
  const float w = std::clamp(canvas.referenceResolution.x * s, 0.0f, safe.w);
  const float h = safe.h;
  return {safe.x + (safe.w - w) / 2, safe.y + (safe.h - h) / 2, w, h};
}

ScreenRect layOut(const Object& o, const Object& root, const Canvas& canvas,
                  const ScreenRect& safe) {
  if (&o == &root) return canvasRect(canvas, safe);
  const ScreenRect p = layOut(*o.parent(), root, canvas, safe);
  const Rect* r = o.get<Rect>();
  if (!r) return p;
  const float s = fitScale(canvas, safe);
  const float x0 = p.x + p.w * r->anchorMin.x + r->offsetMin.x * s;
  const float y0 = p.y + p.h * r->anchorMin.y + r->offsetMin.y * s;
  const float x1 = p.x + p.w * r->anchorMax.x + r->offsetMax.x * s;
  const float y1 = p.y + p.h * r->anchorMax.y + r->offsetMax.y * s;
  return {x0, y0, x1 - x0, y1 - y0};
}

bool handles(const Object& o) {
  return o.get<Button>() || o.get<UiEvents>() || o.get<TextField>();
}

bool catchesPointer(const Object& o) {
  if (handles(o)) return true;
  const Image* image = o.get<Image>();
  return image && image->raycastTarget;
}

// The nearest Button, UiEvents or TextField at or above a hit element, within its canvas.
Object* handlerOf(Object* o) {
  for (; o; o = o->parent())
    if (handles(*o)) return o;
  return nullptr;
}

bool isAtOrAbove(const Object* ancestor, const Object* o) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

void collect(Object& o, std::vector<Object*>& out) {
  if (!o.activeSelf()) return;
  out.push_back(&o);
  for (Object* c : o.children()) collect(*c, out);
}

}  // namespace

// --- layout ------------------------------------------------------------------------------

Object* Ui::canvasRootOf(const Object& object) {
  const Object* root = &object;
  while (root->parent()) root = root->parent();
  return root->get<Canvas>() ? const_cast<Object*>(root) : nullptr;
}

ScreenRect Ui::screenRect(const Object& object) const {
  const Object* root = canvasRootOf(object);
  if (!root) return {};
  const Canvas& canvas = *root->get<Canvas>();
  const ScreenRect safe = safeRectOf(world_.screenSize(), world_.safeArea());
  ScreenRect r = layOut(object, *root, canvas, safe);
  const Rect* rect = object.get<Rect>();
  if (!rect || !rect->bleed) return r;
  const ScreenRect c = canvasRect(canvas, safe);
  const Vec2 screen = world_.screenSize();
  constexpr float kOnEdge = 0.5f;  // pixels
  float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  if (std::fabs(x0 - c.x) < kOnEdge) x0 = std::min(x0, 0.0f);
  if (std::fabs(y0 - c.y) < kOnEdge) y0 = std::min(y0, 0.0f);
  if (std::fabs(x1 - (c.x + c.w)) < kOnEdge) x1 = std::max(x1, screen.x);
  if (std::fabs(y1 - (c.y + c.h)) < kOnEdge) y1 = std::max(y1, screen.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

float Ui::scaleOf(const Object& object) const {
  const Object* root = canvasRootOf(object);
  return root ? fitScale(*root->get<Canvas>(), safeRectOf(world_.screenSize(), world_.safeArea()))
              : 1.0f;
}

const std::vector<Object*>& Ui::elementsInDrawOrder() const {
  bool current = orderValid_ && orderVersion_ == world_.structureVersion();
  for (std::size_t i = 0; current && i < canvases_.size(); ++i)
    current = canvases_[i].second->get<Canvas>()->sortOrder == canvases_[i].first;
  if (current) return order_;

  canvases_.clear();
  world_.eachObject([&](Object& r) {
    if (r.parent()) return;
    if (const Canvas* canvas = r.get<Canvas>(); canvas && r.activeSelf())
      canvases_.emplace_back(canvas->sortOrder, &r);
  });
  // Stable, in place: equal sort orders keep creation order, and no scratch memory is taken.
  for (std::size_t i = 1; i < canvases_.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases_[j].first < canvases_[j - 1].first; --j)
      std::swap(canvases_[j], canvases_[j - 1]);
  order_.clear();
  for (const auto& [order, c] : canvases_) collect(*c, order_);
  orderVersion_ = world_.structureVersion();
  orderValid_ = true;
  return order_;
}

// --- pointer -----------------------------------------------------------------------------

Object* Ui::hit(Vec2 point) const {
  const std::vector<Object*>& order = elementsInDrawOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (catchesPointer(**it) && screenRect(**it).contains(point)) return *it;
  return nullptr;
}

bool Ui::pointerOverUi() const {
  return hit(world_.input().position()) != nullptr;
}

bool Ui::showsPressed(const Object& button) const {
  return pressedObject() == &button && handlerOf(hit(world_.input().position())) == &button;
}

void Ui::frameStep(FrameStep step) {
  if (step != FrameStep::kEvents) return;
  pressKeyShortcuts();
  runTextFields(world_);
  update();
}

void Ui::componentAttached(Object& object, Component& component) {
  if (!object.isTemplate() && dynamic_cast<KeyShortcut*>(&component) != nullptr)
    shortcuts_.keep(object);
}

void Ui::objectRemoved(Object& object) {
  shortcuts_.drop(object);
}

// --- key shortcuts -----------------------------------------------------------------------

// A key stands for a press at the middle of its button, so it reaches the button only where
// such a press would: not while something that catches the pointer lies over it (the menu
// over the play controls, the pause panel over the pause button).
bool Ui::reachable(const Object& button) const {
  const ScreenRect r = screenRect(button);
  return handlerOf(hit({r.x + r.w / 2, r.y + r.h / 2})) == &button;
}

void Ui::pressKeyShortcuts() {
  const auto& keys = world_.input().keysThisFrame();
  if (keys.empty() || shortcuts_.empty()) return;
  // The keys typed into the field being edited are its own.
  const bool editing = focusedField() != nullptr;
  std::vector<Ref> targets;
  for (Input::Key key : keys) {
    if (editing && TextField::takesKey(key)) continue;
    shortcuts_.forEach([&](Object& o) {
      const auto* shortcut = o.get<KeyShortcut>();
      const auto* button = o.get<Button>();
      if (shortcut && button && shortcut->key == Input::keyName(key) && o.activeInHierarchy() &&
          button->interactable && reachable(o))
        targets.emplace_back(o);
    });
  }
  for (const Ref& target : targets)
    if (Object* o = target.get()) click(*o);
}

void Ui::update() {
  const Input& in = world_.input();
  // A release in the same frame as a press belongs to the hold already running, if there is
  // one (up, then down again elsewhere); it happened nearer to where the pointer was last
  // frame than to the new press. Otherwise it ends this frame's own press (a quick tap).
  const bool releaseFirst = holding_ && in.released();
  if (releaseFirst) release(lastPosition_);
  hover(hit(in.position()));
  if (in.pressed()) press(hit(in.position()));
  if (in.released() && !releaseFirst) release(in.position());
  lastPosition_ = in.position();
}

void Ui::hover(Object* top) {
  Object* old = hovered_.get();
  if (old == top) return;
  hovered_ = Ref(top);
  // The pointer leaves the old element and those of its parents that do not also hold the
  // new one, nearest first; then it enters the new element and its parents up to the same
  // common ancestor.
  for (Object* o = old; o && !isAtOrAbove(o, top); o = o->parent()) {
    auto* events = o->get<UiEvents>();
    if (events && o->activeInHierarchy()) runBindings(*events, events->pointerExit, "pointerExit");
  }
  for (Object* o = top; o && !isAtOrAbove(o, old); o = o->parent()) {
    if (auto* events = o->get<UiEvents>())
      runBindings(*events, events->pointerEnter, "pointerEnter");
  }
}

void Ui::press(Object* top) {
  holding_ = true;
  Object* target = handlerOf(top);
  pressed_ = Ref(target);
  focus(target);
  if (!target) return;
  if (auto* events = target->get<UiEvents>())
    runBindings(*events, events->pointerDown, "pointerDown");
}

void Ui::release(Vec2 at) {
  holding_ = false;
  Object* target = pressed_.get();
  pressed_ = Ref();
  if (!target) return;
  if (auto* events = target->get<UiEvents>(); events && target->activeInHierarchy())
    runBindings(*events, events->pointerUp, "pointerUp");
  // The up bindings may have moved or hidden things: look again.
  if (target->get<Button>() && handlerOf(hit(at)) == target) click(*target);
}

// --- text entry --------------------------------------------------------------------------

TextField* Ui::focusedField() const {
  Object* o = focused_.get();
  if (!o) return nullptr;
  TextField* field = o->get<TextField>();
  return field && field->interactable && o->activeInHierarchy() ? field : nullptr;
}

void Ui::focus(Object* object) {
  TextField* field = object ? object->get<TextField>() : nullptr;
  if (!field || !field->interactable || !object->activeInHierarchy()) {
    field = nullptr;
    object = nullptr;
  }
  Object* old = focused_.get();
  if (old == object) return;
  focused_ = Ref(object);
  if (TextField* was = old ? old->get<TextField>() : nullptr)
    world_.guard(*was, "show", [&] { was->show(); });
  if (field) {
    field->textBeforeEdit_ = field->text;
    world_.guard(*field, "show", [&] { field->show(); });
  }
}

bool Ui::click(Object& buttonObject) {
  Button* button = buttonObject.get<Button>();
  if (!button || !button->interactable || !buttonObject.activeInHierarchy()) return false;
  runBindings(*button, button->onClick, "onClick");
  return true;
}

void Ui::runBindings(const Component& owner, const std::vector<Binding>& bindings,
                     std::string_view step) {
  // A binding may change the list it belongs to (or its owner's object): walk a copy.
  const std::vector<Binding> calls = bindings;
  for (const Binding& b : calls) {
    Object* target = b.target.get();
    if (!target) {
      const std::string which = b.target.id() == 0 ? "has no target" : "targets a destroyed object";
      world_.reportFault(owner, step, "the binding of operation " + b.operation + " " + which);
      continue;
    }
    if (!invokeOperation(*target, b.operation))
      world_.reportFault(owner, step,
                         "object \"" + target->name() + "\" has no operation " + b.operation);
  }
}

}  // namespace engine
