#include "engine/ui/ui.h"

#include "engine/core/world.h"
#include "engine/ui/button.h"

namespace engine {

void Ui::update() {}

ScreenRect Ui::screenRect(const Object&) const { return {}; }

Object* Ui::hit(Vec2) const { return nullptr; }

bool Ui::click(Object& buttonObject) {
  Button* button = buttonObject.get<Button>();
  if (!button || !button->interactable || !buttonObject.activeInHierarchy()) return false;
  for (const Binding& b : button->onClick) {
    Object* target = b.target.get();
    if (!target) {
      world_.reportFault(*button, "click", "binding target " + b.operation + " is missing");
      continue;
    }
    invokeOperation(*target, b.operation);
  }
  return true;
}

}  // namespace engine
