/*
 * Asks once, at start, whether quitting is possible; later changes go unnoticed.
 */
#include "game/menus/quit_control.h"

#include "engine/core/world.h"
#include "engine/platform/app_services.h"

namespace game {

void QuitControl::onStart() {
  if (!world().services().app.canQuit()) object().setActive(false);
}

}  // namespace game
