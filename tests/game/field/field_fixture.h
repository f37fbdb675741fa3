#pragma once

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/field/machine_pop.h"
#include "game/register.h"
#include "game/words/word_list_dictionary.h"
#include "tests/support/test_world.h"

namespace field_test {

// The real play scene from the assets folder, on a fresh memory store.
struct FieldTest : ::testing::Test {
  testing_support::TestWorld t;

  FieldTest() {
    t.resources = engine::Resources(WORDSLICE_SOURCE_ASSETS);
    game::registerGame(t.registry);
    game::resetProcessWideState();
  }
  ~FieldTest() override { game::resetProcessWideState(); }

  void load(const char* scene = "Start") {
    t.w().loadSceneNow(scene);
    t.frame();
  }
  engine::Object& obj(const char* path) {
    engine::Object* o = t.w().findByPath(path);
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    return *o;
  }
  std::string label(const char* path) { return obj(path).require<engine::Text>().getText(); }
  game::MachinePop& machine() { return obj("Machine").require<game::MachinePop>(); }
  std::int32_t stored(std::string_view key) { return t.store.getInt(key); }
  bool click(const char* path) { return t.w().ui().click(obj(path)); }
};

}  // namespace field_test
