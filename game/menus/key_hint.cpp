/*
 * Compares the input's keyboard state with the one last shown and rewrites the label only when
 * they differ.
 */
#include "game/menus/key_hint.h"

#include "engine/core/world.h"
#include "engine/ui/text.h"

namespace game {

void KeyHint::onStart() {
  show(world().input().keyboardUsed());
}

void KeyHint::onUpdate() {
  // An empty `shown_` equals neither true nor false, so it also forces a write.
  if (shown_ != world().input().keyboardUsed()) show(world().input().keyboardUsed());
}

void KeyHint::show(bool keys) {
  shown_ = keys;
  object().require<engine::Text>().setText(keys ? keyText : touchText);
}

void KeyHint::reflect(engine::Reflector& r) {
  r.field("keyText", keyText);
  r.field("touchText", touchText);
}

}  // namespace game
