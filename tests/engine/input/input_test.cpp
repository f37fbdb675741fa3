/*
 * Checks that Input collects wheel turns and key presses between frames and hands them out for one
 * frame from beginFrame on, and that key names and key values convert both ways.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using engine::Input;

TEST(InputTest, WheelTurnsBetweenFramesAddUpAndLastOneFrame) {
  Input in;
  in.beginFrame();
  EXPECT_EQ(in.scrollThisFrame(), 0.0f);
  in.scrolled(1);
  in.scrolled(0.5f);
  in.scrolled(-3);
  in.beginFrame();
  EXPECT_FLOAT_EQ(in.scrollThisFrame(), -1.5f);
  in.beginFrame();
  EXPECT_EQ(in.scrollThisFrame(), 0.0f) << "a turn counts in one frame only";
}

TEST(InputTest, KeysInOrderForOneFrame) {
  Input in;
  in.keyPressed(Input::Key::PageDown);
  in.keyPressed(Input::Key::Home);
  in.beginFrame();
  ASSERT_EQ(in.keysThisFrame().size(), 2u);
  EXPECT_EQ(in.keysThisFrame()[0], Input::Key::PageDown);
  EXPECT_EQ(in.keysThisFrame()[1], Input::Key::Home);
  in.beginFrame();
  EXPECT_TRUE(in.keysThisFrame().empty());
}

TEST(InputTest, EveryKeyNameReadsBackAsItsKey) {
  for (std::size_t i = 0; i < std::size(Input::kKeyNames); ++i) {
    // The index is cast to a Key, so the names in kKeyNames must stand in the order of the
    // enumerators; a name out of place fails here.
    const auto key = static_cast<Input::Key>(i);
    SCOPED_TRACE(std::string(Input::kKeyNames[i]));
    EXPECT_EQ(Input::keyName(key), Input::kKeyNames[i]);
    EXPECT_EQ(Input::keyNamed(Input::kKeyNames[i]), key);
  }
  EXPECT_EQ(Input::keyName(Input::Key::PageUp), "pageup");
  EXPECT_EQ(Input::keyName(Input::Key::End), "end");
  // Names must match exactly: pageup is known, page up with a space is not.
  for (const char* unknown : {"", "Enter", "space", "page up", "f12"})
    EXPECT_FALSE(Input::keyNamed(unknown).has_value()) << unknown;
}

}  // namespace
