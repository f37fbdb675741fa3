#include "engine/systems/standard_world.h"

#include "engine/render/animation_system.h"

namespace engine {

std::unique_ptr<World> makeWorld(Services services) {
  auto world = std::make_unique<World>(services);
  world->addSystem(std::make_unique<AnimationSystem>(*world));
  return world;
}

}  // namespace engine
