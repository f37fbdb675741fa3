#include "game/services/log_in_gps.h"

#include "engine/core/world.h"
#include "engine/platform/game_services.h"

namespace game {

void logInGPS::onStart() {
  engine::GameServices& games = world().services().games;
  games.activate();
  // The log outlives every scene, this object's included: the callback may come after it.
  engine::Log& log = world().services().log;
  games.signIn([&log](bool success) { log.write(success ? kSignedIn : kSignInFailed); });
}

void logInGPS::LogIn() {}

void logInGPS::signOutButton() {
  world().services().games.signOut();
}

void logInGPS::reflect(engine::Reflector& r) {
  r.operation("LogIn", [this] { LogIn(); });
  r.operation("signOutButton", [this] { signOutButton(); });
}

}  // namespace game
