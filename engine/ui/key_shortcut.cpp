#include "engine/ui/key_shortcut.h"

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

// A key stands for a press at the middle of its button, so it reaches the button only where
// such a press would: not while something that catches the pointer lies over it (the menu
// over the play controls, the pause panel over the pause button).
bool reachable(World& world, const Object& button) {
  const ScreenRect r = world.ui().screenRect(button);
  for (const Object* o = world.ui().hit({r.x + r.w / 2, r.y + r.h / 2}); o; o = o->parent())
    if (o->get<Button>() || o->get<UiEvents>() || o->get<TextField>()) return o == &button;
  return false;
}

}  // namespace

void runKeyShortcuts(World& world) {
  const auto& keys = world.input().keysThisFrame();
  if (keys.empty()) return;
  // The keys typed into the field being edited are its own.
  const bool editing = world.ui().focusedField() != nullptr;
  std::vector<Ref> targets;
  for (Input::Key key : keys) {
    if (editing && TextField::takesKey(key)) continue;
    for (Object* o : world.objects()) {
      const auto* shortcut = o->get<KeyShortcut>();
      const auto* button = o->get<Button>();
      if (shortcut && button && shortcut->key == Input::keyName(key) && o->activeInHierarchy() &&
          button->interactable && reachable(world, *o))
        targets.emplace_back(*o);
    }
  }
  for (const Ref& target : targets)
    if (Object* o = target.get()) world.ui().click(*o);
}

}  // namespace engine
