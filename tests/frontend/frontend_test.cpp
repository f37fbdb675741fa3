/*
 * Runs frontend::screenshot and frontend::run against scripted clients under SDL's dummy drivers,
 * then checks what the client was told and what landed in the PNG. The clients record the sizes,
 * step deltas and window news they receive, and the tests mostly compare those records once the
 * call has returned. Screenshots are read back from a per-process temporary folder that the
 * fixture creates and removes. A run that opens its window is ended by the client's quitAfter or
 * by options.frames.
 */
#include "frontend/frontend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/image.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_world.h"

namespace {

namespace fs = std::filesystem;
using frontend_testing::near;

// A client scripted by the test: a red square in the bottom-left quarter of whatever screen
// it is given, a count of its steps, and a quit after a number of them.
struct ScriptedClient : engine::Client {
  std::vector<double> steps;
  // Every size in order of arrival, so a test can check the first one as well as the last.
  std::vector<engine::Vec2> sizes;
  // Negative means the client never asks to quit, so something else must bound the number of
  // frames.
  int quitAfter = -1;
  engine::Vec2 screen{};
  // Called after the delta is stored, so steps.size() already counts the current step.
  std::function<void()> onStep;

  void pointerDown(engine::Vec2) override {}
  void pointerMove(engine::Vec2) override {}
  void pointerUp(engine::Vec2) override {}
  void keyPressed(engine::Input::Key) override {}
  void scrolled(float) override {}
  void setScreenSize(engine::Vec2 size) override {
    screen = size;
    sizes.push_back(size);
  }
  bool step(double realDelta) override {
    steps.push_back(realDelta);
    if (onStep) onStep();
    return true;
  }
  engine::DrawList drawList() override {
    engine::DrawList list;
    list.clear = {0, 0, 1, 1};
    list.screenSize = screen;
    // List space starts at the bottom left: on 540x960 the square covers columns 0 to 269 and
    // picture rows 480 to 959.
    list.items.push_back(frontend_testing::quad(0, 0, screen.x / 2, screen.y / 2, {1, 0, 0, 1}));
    list.sounds.push_back({"coin", 1.0f});
    return list;
  }
  // With quitAfter = 3 this turns true once the third step is recorded, and stays true.
  bool quitRequested() const override {
    return quitAfter >= 0 && static_cast<int>(steps.size()) >= quitAfter;
  }
};

struct FrontendTest : ::testing::Test {
  engine::Log log;
  // The process id keeps test processes running at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("wordslice_shot_" + std::to_string(getpid()));
  frontend::Options options;

  // The drivers are chosen here because SDL reads them when a subsystem starts, which happens
  // inside the calls under test.
  FrontendTest() {
    frontend_testing::useDummyDrivers();
    log.setEcho(false);
    fs::create_directories(dir);
    options.mute = true;
  }
  ~FrontendTest() override { fs::remove_all(dir); }
};

TEST_F(FrontendTest, ScreenshotStepsFixedFramesThenPaintsTheLast) {
  ScriptedClient client;
  const std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(frontend::screenshot(client, log, 5, path, options));
  // Exact equality holds because a screenshot advances by a fixed frame, not by measured time.
  EXPECT_EQ(client.steps, std::vector<double>(5, engine::Time::kFixedFrame));
  ASSERT_FALSE(client.sizes.empty());
  EXPECT_EQ(client.sizes.front(), (engine::Vec2{540, 960})) << "sized before the first step";

  const auto image = frontend::Image::load(path);
  ASSERT_TRUE(image) << "a readable PNG";
  EXPECT_EQ(image->width, 540);
  EXPECT_EQ(image->height, 960);
  EXPECT_TRUE(near(image->at(100, 900), 255, 0, 0)) << "the square, at the bottom left";
  EXPECT_TRUE(near(image->at(400, 100), 0, 0, 255)) << "the clear colour elsewhere";
}

TEST_F(FrontendTest, ScreenshotOfAnyWindowSizeIsTheGameToItsEdges) {
  ScriptedClient client;
  options.width = 800;
  options.height = 600;
  const std::string path = (dir / "wide.png").string();
  ASSERT_TRUE(frontend::screenshot(client, log, 0, path, options));
  EXPECT_TRUE(client.steps.empty()) << "0 frames: the world as it stands";
  EXPECT_EQ(client.sizes.front(), (engine::Vec2{800, 600}));
  const auto image = frontend::Image::load(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 800);
  EXPECT_EQ(image->height, 600);
  // Row 100 lies above the red square, which starts at row 300. A centred 9:16 view would span
  // only about columns 231 to 568, so 50 and 750 would fall on bars if there were any.
  for (const int x : {50, 400, 750}) EXPECT_TRUE(near(image->at(x, 100), 0, 0, 255)) << x;
}

TEST_F(FrontendTest, ScreenshotOfAWorldUsesItsDrawList) {
  testing_support::TestWorld t;
  // A size unlike the default 540x960, so the check below proves that the screenshot call set it.
  t.w().setScreenSize({1, 1});
  const std::string path = (dir / "world.png").string();
  ASSERT_TRUE(frontend::screenshot(t.w(), 3, path, options));
  EXPECT_EQ(t.w().time().frameCount(), 3);
  EXPECT_EQ(t.w().screenSize(), (engine::Vec2{540, 960})) << "the world learns the game area";
  const auto image = frontend::Image::load(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 540);
  EXPECT_EQ(image->height, 960);
}

TEST_F(FrontendTest, ScreenshotThatCannotBeWrittenSaysSo) {
  ScriptedClient client;
  EXPECT_FALSE(frontend::screenshot(client, log, 1, "/no/such/folder/shot.png", options));
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines().back().find("/no/such/folder/shot.png"), std::string::npos);
}

TEST_F(FrontendTest, RunStepsUntilTheClientQuits) {
  ScriptedClient client;
  client.quitAfter = 3;
  EXPECT_EQ(frontend::run(client, log, options), 0);
  ASSERT_EQ(client.steps.size(), 3u);
  // Real time passes between these frames, so the deltas can only be bounded, not predicted.
  for (double delta : client.steps) {
    EXPECT_GE(delta, 0);
    EXPECT_LE(delta, engine::Time::kMaxFrame);
  }
  // The window shrinks to fit a small desktop (the dummy driver's is 1024x768), keeping 9:16.
  const engine::Vec2 size = client.sizes.back();
  EXPECT_LE(size.y, 960);
  EXPECT_GE(size.y, 600);
  EXPECT_NEAR(size.x / size.y, 9.0 / 16.0, 0.01);
}

// Keeps settings and records the window's news; pushes SDL events from its steps, as the
// desktop would send them between frames.
struct SettingsClient : ScriptedClient {
  engine::OutputSettings settings{0.4f, false, false};
  std::vector<std::string> news;
  int settingsRead = 0;
  // Hides the base's onStep, which stays empty here; this one receives the step's number, counted
  // from 1.
  std::function<void(int)> onStep;

  void keyPressed(engine::Input::Key key) override {
    news.push_back("key " + std::to_string(static_cast<int>(key)));
  }
  void focusChanged(bool focused) override { news.push_back(focused ? "focus" : "no focus"); }
  void fullScreenChanged(bool on) override {
    news.push_back(on ? "full screen" : "window");
    // Stored so that the next outputSettings() agrees with the window's new state.
    settings.fullScreen = on;
  }
  engine::OutputSettings outputSettings() const override {
    // The interface makes this method const, so the counter is raised through a cast; the client
    // itself must not be declared const.
    ++const_cast<SettingsClient*>(this)->settingsRead;
    return settings;
  }
  bool step(double realDelta) override {
    ScriptedClient::step(realDelta);
    if (onStep) onStep(static_cast<int>(steps.size()));
    return true;
  }
};

// SDL copies the event into its queue, so the local may go out of scope at once.
void pushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

void pushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

// The window and the sound device keep what they need of the art: the set's pixels and
// samples are not held for the window's life, the pictures left for later still show.
TEST_F(FrontendTest, RunLetsTheArtSetGoOnceItIsUploaded) {
  auto art = std::make_shared<engine::ArtSet>();
  // The picture has no pixels of its own, only a function that makes its 8 * 8 * 4 = 256 bytes on
  // demand.
  art->images.push_back(
      {"later", 8, 8, {}, {}, false, [] { return std::vector<std::uint8_t>(8 * 8 * 4, 255); }});
  // A weak pointer watches the set without owning it, so it expires when the last owner lets go.
  const std::weak_ptr<const engine::ArtSet> held = art;
  options.art = std::move(art);
  options.frames = 3;
  ScriptedClient client;
  std::vector<bool> heldAtStep;
  // Sampled during the steps, because after run returns the set would be gone in any case.
  client.onStep = [&] { heldAtStep.push_back(!held.expired()); };
  // Options are moved in: a copy would leave the fixture's own member holding the set throughout
  // the run.
  EXPECT_EQ(frontend::run(client, log, std::move(options)), 0);
  EXPECT_EQ(heldAtStep, std::vector<bool>(3, false));
}

TEST_F(FrontendTest, RunPassesTheWindowsFocusAndKeysOnAndReadsTheSettingsEveryFrame) {
  SettingsClient client;
  client.quitAfter = 4;
  // Events pushed in one step are delivered before a later one, so quitting after step 4 leaves
  // room for both batches.
  client.onStep = [](int step) {
    if (step == 1) {
      pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
      pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
      pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
      pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    } else if (step == 2) {
      pushKey(SDLK_MINUS);
      pushKey(SDLK_EQUALS);
      pushKey(SDLK_m);
      pushKey(SDLK_l);
      pushKey(SDLK_F11);
    }
  };
  EXPECT_EQ(frontend::run(client, log, options), 0);
  using Key = engine::Input::Key;
  const auto key = [](Key k) { return "key " + std::to_string(static_cast<int>(k)); };
  // Minimising and restoring arrive as focus lost and gained, and F11 switches to full screen
  // before the key itself is passed on.
  const std::vector<std::string> expected = {
      "no focus",     "focus",     "no focus",  "focus",       key(Key::Minus),
      key(Key::Plus), key(Key::M), key(Key::L), "full screen", key(Key::F11)};
  // The window manager may add focus news of its own around these.
  std::vector<std::string> ours;
  // Drops "focus" entries only until the first other news, such as one sent when the window opens.
  for (const std::string& n : client.news)
    if (n != "focus" || !ours.empty()) ours.push_back(n);
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(client.settingsRead, 1 + 3)
      << "once before the first frame, then after each step but the one that asked to quit";
}

TEST_F(FrontendTest, RunWithoutVideoFailsWithAReason) {
  // Replaces the dummy driver set by the fixture's constructor, so that video cannot start.
  setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
  ScriptedClient client;
  EXPECT_EQ(frontend::run(client, log, options), 1);
  EXPECT_TRUE(client.steps.empty());
  EXPECT_TRUE(log.contains("Cannot play in a window"));
  // The environment is shared by the whole process, so the dummy driver is put back for whatever
  // runs next.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
