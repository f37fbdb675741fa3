#pragma once

#include <memory>

#include "engine/core/world.h"
#include "engine/platform/fake_game_services.h"
#include "engine/platform/house_ads.h"
#include "engine/store/memory_store.h"

namespace testing_support {

// A fresh world on in-memory services, stepped by hand at the headless frame rate.
struct TestWorld {
  engine::Log log;
  engine::MemoryStore store;
  engine::Resources resources;
  engine::ScriptedRandom random;
  engine::RecordingApp app;
  engine::MainQueue mainQueue;
  engine::FakeGameServices games{mainQueue};
  engine::HouseAds ads{mainQueue, app, {}};
  engine::Registry registry;
  std::unique_ptr<engine::World> world;

  TestWorld() {
    log.setEcho(false);
    engine::registerEngineComponents(registry);
    world = std::make_unique<engine::World>(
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

}  // namespace testing_support
