/*
 * Shared base for tests on the wheel scene, turning slot numbers and object paths into the
 * components a test reads or sets. Each helper looks its object up again on every call and keeps
 * no pointer.
 */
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
#include "tests/support/game_scene_test.h"

namespace wheel_test {

// The real letter wheel scene from the assets folder, on a fresh memory store.
struct WheelTest : testing_support::GameSceneTest {
  // Only names the scene; a test calls load() itself, which leaves room to fill the store
  // beforehand.
  WheelTest() : GameSceneTest("Wheel") {}

  void setLabel(const std::string& path, std::string text) {
    obj(path).require<engine::Text>().setText(std::move(text));
  }
  bool interactable(const std::string& path) {
    return obj(path).require<engine::Button>().interactable;
  }
  // Returned by value, so a test can keep one colour and compare it with a later one.
  engine::Color colour(const std::string& path) { return obj(path).require<engine::Image>().color; }

  game::randLetter& wheel() { return obj("Wheel").require<game::randLetter>(); }
  game::WordListDictionary& judge() {
    return obj("Main Camera").require<game::WordListDictionary>();
  }

  // Tests count k from 1: slot(1) is "Canvas/Cabinet/Slot1", and letterOf(1) adds "/Letter" to it.
  static std::string slot(int k) { return "Canvas/Cabinet/Slot" + std::to_string(k); }
  static std::string letterOf(int k) { return slot(k) + "/Letter"; }
  static constexpr const char* kWordButton = "Canvas/Cabinet/WordButton";
  static constexpr const char* kCountButton = "Canvas/Cabinet/CountButton";
  static constexpr const char* kCount = "Canvas/Cabinet/CountButton/Count";
  static constexpr const char* kPull = "Canvas/PullButton";
  static constexpr const char* kEndMenu = "Canvas/EndMenu";
};

}  // namespace wheel_test
