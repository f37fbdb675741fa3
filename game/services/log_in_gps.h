#pragma once

#include <string_view>

#include "engine/core/component.h"

namespace game {

// Signs the player in to the game services when its scene starts, and out on a button. The
// outcome of a sign-in only goes to the debug log; nothing in the game depends on it.
class logInGPS : public engine::Cloneable<logInGPS> {
 public:
  static constexpr std::string_view kTypeName = "logInGPS";
  static constexpr std::string_view kSignedIn = "You've successfully logged in";
  static constexpr std::string_view kSignInFailed = "Login failed for some reason";

  // The sign-in step: activates the client and signs the player in.
  void onStart() override;
  // For a button; does nothing.
  void LogIn();
  // For a button: signs the player out.
  void signOutButton();

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
