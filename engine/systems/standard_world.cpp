#include "engine/systems/standard_world.h"

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/platform/app_services.h"
#include "engine/render/animation_system.h"
#include "engine/ui/ui.h"

namespace engine {

std::unique_ptr<World> makeWorld(Services services) {
  auto world = std::make_unique<World>(services);
  // A signal that asks the program to stop ends a long scene load between two objects; the
  // program then ends cleanly after the frame.
  world->setStopCheck([&app = services.app] { return app.stopRequested(); });
  // In the frame's order within each of its steps (see System).
  world->addSystem(std::make_unique<Physics>(*world));
  world->addSystem(std::make_unique<Ui>(*world));
  world->addSystem(std::make_unique<Audio>());
  world->addSystem(std::make_unique<AnimationSystem>(*world));
  return world;
}

Physics& World::physics() {
  return system<Physics>();
}

Ui& World::ui() {
  return system<Ui>();
}

Audio& World::audio() {
  return system<Audio>();
}

}  // namespace engine
