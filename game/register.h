#pragma once

#include <cstdint>

namespace engine {
class Registry;
}

namespace game {

// Registers every behaviour class of the game by its type name, so that scene files can name
// them. The program calls it once, before loading the first scene; tests that load scene
// files call it on their own registry.
void registerGame(engine::Registry& registry);

// Puts the game's process-wide values (play requested, the advertising counter) back to
// what a new process starts with, for a run that begins a new game in the same process.
void resetProcessWideState();

// Those values, read and set: what a replay that starts in the middle of a game sets first.
struct ProcessWideState {
  std::int32_t playNow = 0;
  std::int32_t adNumber = 0;
};
ProcessWideState processWideState();
void restoreProcessWideState(const ProcessWideState& state);

}  // namespace game
