#pragma once

#include <string_view>

#include "engine/core/component.h"

namespace game {

// On a QUIT button: hides it where the game cannot quit (a web page, which the player closes
// as any other; quitting there would only freeze it), and leaves it be everywhere else.
class QuitControl : public engine::Cloneable<QuitControl> {
 public:
  static constexpr std::string_view kTypeName = "QuitControl";

  void onStart() override;
  void reflect(engine::Reflector&) override {}
};

}  // namespace game
