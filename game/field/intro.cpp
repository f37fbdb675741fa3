/*
 * Runs a coroutine from the scene's start that waits kWait seconds and then loads "Start" through
 * the reflected playgame.
 */
#include "game/field/intro.h"

#include "engine/core/world.h"

namespace game {

void intro::onStart() {
  world().scheduler().start(*this, splash());
}

engine::Sequence intro::splash() {
  co_await engine::waitSeconds(kWait);
  playgame();
}

void intro::playgame() {
  world().loadScene("Start");
}

void intro::reflect(engine::Reflector& r) {
  r.operation("playgame", [this] { playgame(); });
}

}  // namespace game
