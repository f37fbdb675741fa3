#pragma once

#include "engine/core/number_text.h"

namespace game {

// The game's labels group digits as the engine's own screens do: "1,746,080".
using engine::grouped;

}  // namespace game
