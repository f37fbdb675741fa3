#pragma once

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/store/store.h"

namespace engine {

// The platform's own services, each in engine/platform: include its header to use it.
class AdPlugin;
class AppServices;
class GameServices;

// What a world is given by the program (or a test): the process's services. They outlive
// every world, so a scene load or a fresh world never loses the store or the log.
struct Services {
  Log& log;
  Store& store;
  Resources& resources;
  Random& random;
  AppServices& app;
  GameServices& games;
  AdPlugin& ads;
  Registry& registry;
  MainQueue& mainQueue;
};

}  // namespace engine
