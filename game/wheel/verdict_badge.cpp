#include "game/wheel/verdict_badge.h"

#include <cstdint>

#include "engine/core/object.h"
#include "game/words/word_list_dictionary.h"

namespace game {

void VerdictBadge::showVerdict() {
  const std::int32_t kick = judge->require<WordListDictionary>().colorKick;
  if (kick != 0 && kick != 1) return;
  // Both badges are reached before either changes, so that a missing one changes nothing.
  engine::Object& shown = kick == 1 ? *tick : *cross;
  engine::Object& hidden = kick == 1 ? *cross : *tick;
  hidden.setActive(false);
  shown.setActive(true);
}

void VerdictBadge::reflect(engine::Reflector& r) {
  r.field("judge", judge);
  r.field("tick", tick);
  r.field("cross", cross);
  r.operation("showVerdict", [this] { showVerdict(); });
}

}  // namespace game
