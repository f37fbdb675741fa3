#include "engine/ui/key_shortcut.h"

#include "engine/core/world.h"
#include "engine/ui/button.h"

namespace engine {

namespace {

const char* nameOf(Input::Key key) {
  switch (key) {
    case Input::Key::Enter:
      return "enter";
    case Input::Key::Escape:
      return "escape";
    case Input::Key::F11:
      return "f11";
  }
  return "";
}

}  // namespace

void runKeyShortcuts(World& world) {
  const auto& keys = world.input().keysThisFrame();
  if (keys.empty()) return;
  std::vector<Ref> targets;
  for (Input::Key key : keys) {
    for (Object* o : world.objects()) {
      const auto* shortcut = o->get<KeyShortcut>();
      const auto* button = o->get<Button>();
      if (shortcut && button && shortcut->key == nameOf(key) && o->activeInHierarchy() &&
          button->interactable)
        targets.emplace_back(*o);
    }
  }
  for (const Ref& target : targets)
    if (Object* o = target.get()) world.ui().click(*o);
}

}  // namespace engine
