#pragma once

#include <gtest/gtest.h>

#include "game/field/machine_pop.h"
#include "game/words/word_list_dictionary.h"
#include "tests/support/game_scene_test.h"

namespace field_test {

// The real play scene from the assets folder, on a fresh memory store.
struct FieldTest : testing_support::GameSceneTest {
  FieldTest() : GameSceneTest("Start") {}

  game::MachinePop& machine() { return obj("Machine").require<game::MachinePop>(); }
};

}  // namespace field_test
