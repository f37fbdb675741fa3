#pragma once

#include <memory>
#include <string>

#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/platform/fake_game_services.h"
#include "engine/platform/house_ads.h"
#include "engine/store/memory_store.h"
#include "engine/systems/engine_components.h"
#include "engine/systems/standard_world.h"

namespace testing_support {

// A fresh world on in-memory services, stepped by hand at the headless frame rate. A test that
// watches the store's commits, or the random numbers drawn, gives it a store or a random
// source of its own kind.
template <class StoreType = engine::MemoryStore, class RandomType = engine::ScriptedRandom>
struct BasicTestWorld {
  engine::Log log;
  StoreType store;
  engine::Resources resources;
  RandomType random;
  engine::RecordingApp app;
  engine::MainQueue mainQueue;
  engine::FakeGameServices games{mainQueue};
  engine::HouseAds ads{mainQueue, app, {}};
  engine::Registry registry;
  std::unique_ptr<engine::World> world;

  BasicTestWorld() {
    log.setEcho(false);
    engine::registerEngineComponents(registry);
    world = engine::makeWorld(
        engine::Services{log, store, resources, random, app, games, ads, registry, mainQueue});
  }

  engine::World& w() { return *world; }

  void frame() { world->frame(engine::Time::kFixedFrame); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Steps frames for `seconds` of real time at the headless frame rate.
  void runFor(double seconds) { frames(static_cast<int>(seconds * 60 + 0.5)); }
};

using TestWorld = BasicTestWorld<>;

// The message a scene text is refused with, or "(loaded)".
inline std::string sceneErrorOf(const std::string& text, engine::Registry& registry,
                                const std::string& file = "scenes/Bad.json") {
  try {
    engine::parseScene(text, file, registry);
  } catch (const engine::SceneError& e) {
    return e.what();
  }
  return "(loaded)";
}

}  // namespace testing_support
