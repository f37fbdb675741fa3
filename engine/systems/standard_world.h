#pragma once

#include <memory>

#include "engine/core/services.h"
#include "engine/core/world.h"

namespace engine {

// A world with every system of the engine added: what the game's host and the tests play on.
std::unique_ptr<World> makeWorld(Services services);

}  // namespace engine
