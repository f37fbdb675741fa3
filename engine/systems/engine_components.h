#pragma once

#include "engine/core/registry.h"

namespace engine {

// Registers the engine's own components (bodies, colliders, renderers, texts, ...) by their
// type names, for the scene files.
void registerEngineComponents(Registry& registry);

}  // namespace engine
