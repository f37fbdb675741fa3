#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/register.h"
#include "game/wheel/rand_letter.h"
#include "game/words/word_list_dictionary.h"
#include "tests/support/test_world.h"

namespace wheel_test {

// The real letter wheel scene from the assets folder, on a fresh memory store.
struct WheelTest : ::testing::Test {
  testing_support::TestWorld t;

  WheelTest() {
    t.resources = engine::Resources(WORDSLICE_SOURCE_ASSETS);
    game::registerGame(t.registry);
    game::resetProcessWideState();
  }
  ~WheelTest() override { game::resetProcessWideState(); }

  // Loads the scene and runs its first frame (load, then start).
  void load(const char* scene = "Wheel") {
    t.w().loadSceneNow(scene);
    t.frame();
  }
  engine::Object& obj(const std::string& path) {
    engine::Object* o = t.w().findByPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  std::string label(const std::string& path) { return obj(path).require<engine::Text>().getText(); }
  void setLabel(const std::string& path, std::string text) {
    obj(path).require<engine::Text>().setText(std::move(text));
  }
  bool interactable(const std::string& path) {
    return obj(path).require<engine::Button>().interactable;
  }
  engine::Color colour(const std::string& path) { return obj(path).require<engine::Image>().color; }
  bool click(const std::string& path) { return t.w().ui().click(obj(path)); }
  std::int32_t stored(std::string_view key) { return t.store.getInt(key); }

  game::randLetter& wheel() { return obj("Wheel").require<game::randLetter>(); }
  game::WordListDictionary& judge() {
    return obj("Main Camera").require<game::WordListDictionary>();
  }

  static std::string slot(int k) { return "Canvas/Cabinet/Slot" + std::to_string(k); }
  static std::string letterOf(int k) { return slot(k) + "/Letter"; }
  static constexpr const char* kWordButton = "Canvas/Cabinet/WordButton";
  static constexpr const char* kCountButton = "Canvas/Cabinet/CountButton";
  static constexpr const char* kCount = "Canvas/Cabinet/CountButton/Count";
  static constexpr const char* kPull = "Canvas/PullButton";
  static constexpr const char* kEndMenu = "Canvas/EndMenu";
};

}  // namespace wheel_test
