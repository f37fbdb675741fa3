#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/client.h"
#include "frontend/window.h"

namespace {

// Writes down the keys and wheel turns that reach the game.
struct Sink : engine::InputSink {
  std::vector<std::string> events;
  void pointerDown(engine::Vec2) override {}
  void pointerMove(engine::Vec2) override {}
  void pointerUp(engine::Vec2) override {}
  void keyPressed(engine::Input::Key key) override {
    events.push_back("key " + std::string(engine::Input::keyName(key)));
  }
  void scrolled(float notches) override { events.push_back("scroll " + std::to_string(notches)); }
  void typed(std::string_view text) override { events.push_back("typed " + std::string(text)); }
};

void pushKey(SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  SDL_PushEvent(&e);
}

void pushWheel(float y, bool flipped) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.preciseY = y;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

// A hidden window on the software renderer, with whatever its opening queued taken away, and
// a sink for what reaches the game from here on.
class WindowInputTest : public testing::Test {
 protected:
  WindowInputTest() {
    window.pumpEvents(sink);
    sink.events.clear();
  }
  static frontend::Window::Config config() {
    frontend::Window::Config c;
    c.hidden = true;
    c.software = true;
    return c;
  }
  struct QuietLog {
    QuietLog() { log.setEcho(false); }
    engine::Log log;
  } quiet;
  frontend::Window window{config(), quiet.log};
  Sink sink;
};

void pushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

TEST_F(WindowInputTest, TypedCharactersComeWithTheirKeysAndBackspaceRepeats) {
  // A keyboard's "m" is a key and a character; "7" is only a character.
  pushKey(SDLK_m);
  pushText("m");
  pushText("7");
  pushText("\xC3\xA9");
  pushKey(SDLK_BACKSPACE);
  pushKey(SDLK_BACKSPACE, true);  // held: takes one more a repeat
  ASSERT_TRUE(window.pumpEvents(sink));
  const std::vector<std::string> want = {"key m",          "typed m",       "typed 7",
                                         "typed \xC3\xA9", "key backspace", "key backspace"};
  EXPECT_EQ(sink.events, want);
}

TEST_F(WindowInputTest, ListKeysAndTheWheelReachTheGame) {
  pushKey(SDLK_UP);
  pushKey(SDLK_DOWN, true);  // held: repeats
  pushKey(SDLK_PAGEUP);
  pushKey(SDLK_PAGEDOWN, true);
  pushKey(SDLK_HOME);
  pushKey(SDLK_HOME, true);  // Home and End press once however long they are held
  pushKey(SDLK_END);
  pushKey(SDLK_RETURN, true);
  pushWheel(1, false);
  pushWheel(-0.5f, false);
  pushWheel(2, true);   // a flipped wheel turned "up" is a turn towards the player
  pushWheel(0, false);  // a sideways turn only: nothing
  ASSERT_TRUE(window.pumpEvents(sink));
  const std::vector<std::string> want = {"key up",
                                         "key down",
                                         "key pageup",
                                         "key pagedown",
                                         "key home",
                                         "key end",
                                         "scroll " + std::to_string(1.0f),
                                         "scroll " + std::to_string(-0.5f),
                                         "scroll " + std::to_string(-2.0f)};
  EXPECT_EQ(sink.events, want);
}

}  // namespace
