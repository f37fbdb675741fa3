#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "game/register.h"
#include "tests/support/test_world.h"

namespace testing_support {

// One of the game's real scenes from the assets folder, on a fresh memory store, and the
// steps a test takes through it: load it, find its objects by path, read their labels, press
// their buttons, read the store.
class GameSceneTest : public ::testing::Test {
 public:
  TestWorld t;

  explicit GameSceneTest(std::string scene) : scene_(std::move(scene)) {
    t.resources = engine::Resources(WORDSLICE_SOURCE_ASSETS);
    game::registerGame(t.registry);
    game::resetProcessWideState();
  }
  ~GameSceneTest() override { game::resetProcessWideState(); }

  // Loads the scene (this fixture's own when none is named) and runs its first frame (load,
  // then start).
  void load(const std::string& scene = {}) {
    t.w().loadSceneNow(scene.empty() ? scene_ : scene);
    t.frame();
  }
  engine::Object& obj(const std::string& path) {
    engine::Object* o = t.w().findByPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  std::string label(const std::string& path) { return obj(path).require<engine::Text>().getText(); }
  bool click(const std::string& path) { return t.w().ui().click(obj(path)); }
  std::int32_t stored(std::string_view key) { return t.store.getInt(key); }

 private:
  std::string scene_;
};

}  // namespace testing_support
