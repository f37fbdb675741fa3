#pragma once

namespace engine {
class Registry;
}

namespace game {

// Registers every behaviour class of the game by its type name, so that scene files can name
// them. The program calls it once, before loading the first scene; tests that load scene
// files call it on their own registry.
void registerGame(engine::Registry& registry);

}  // namespace game
