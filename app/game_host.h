#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/platform/fake_game_services.h"
#include "engine/platform/house_ads.h"
#include "engine/store/store.h"

namespace app {

// How a run of the game is set up. The command line, the scenario runner, the replayer and
// the benchmarks fill one of these in and hand it to a GameHost.
struct HostOptions {
  static constexpr const char* kMemoryStore = ":memory:";

  std::uint64_t seed = 1;
  // A store file, ":memory:" for a store that leaves nothing behind, or empty for the
  // player's own file under the XDG data folder.
  std::string store = kMemoryStore;
  // The assets folder; empty: Resources::defaultRoot(argv0).
  std::filesystem::path assets;
  // Every NAME.json in this folder is served as the scene NAME, ahead of the assets folder's
  // own scenes (test scenes that live beside their scripts).
  std::filesystem::path scenes;
  const char* argv0 = nullptr;
  bool headless = true;  // RecordingApp; false: the desktop's DesktopApp
  bool mute = false;     // the front end plays no sound
  bool adsFail = false;  // every interstitial fails to load
  bool signInFails = false;
  bool echoLog = true;  // the debug log also goes to stderr
  engine::Vec2 screen{540, 960};
};

// One running game: the process's services, the registry of every class a scene may name,
// and the world. It owns the frame step that every mode shares and routes the player's
// input, so the window, headless runs, scenarios, replays and benchmarks run the same code.
//
// Construction opens the store (throwing engine::StoreError when it cannot be used at all)
// and registers the engine's and the game's classes; a caller may add classes to registry()
// and texts to resources() before start() loads the first scene.
class GameHost {
 public:
  explicit GameHost(HostOptions options);
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  const HostOptions& options() const { return options_; }

  // The sentence for the player when the store file was unreadable and kept aside, in which
  // case the game goes on with a fresh store.
  const std::optional<std::string>& storeNotice() const { return storeNotice_; }

  // Loads the first scene now. Throws engine::SceneError for a missing or broken scene file,
  // leaving the world empty.
  void start(const std::string& scene);

  // One frame at the given real duration (headless runs use Time::kFixedFrame). Real time
  // passes for the advertising plugin first; while its interstitial covers the screen the game
  // stands still: the plugin's queued events are delivered, but no game frame runs. Returns
  // whether a game frame ran.
  bool step(double realDelta = engine::Time::kFixedFrame);
  // Frames stepped so far, the standing-still ones included.
  std::int64_t frameCount() const { return frames_; }
  bool quitRequested() const { return app_->quitRequested(); }

  // The player's input, fed between frames. While the interstitial shows, a press goes to it
  // (its close control or the card), Escape closes it like a phone's back key, and other
  // keys are dropped; a move or release still reaches the game so that no press stays held.
  void pointerDown(engine::Vec2 screen);
  void pointerMove(engine::Vec2 screen);
  void pointerUp(engine::Vec2 screen);
  void keyPressed(engine::Input::Key key);

  engine::World& world() { return *world_; }
  engine::Log& log() { return log_; }
  engine::Store& store() { return *store_; }
  engine::Resources& resources() { return resources_; }
  engine::SeededRandom& random() { return random_; }
  engine::AppServices& app() { return *app_; }
  // Null in windowed runs, whose app services are the desktop's.
  engine::RecordingApp* recordingApp() { return recordingApp_; }
  engine::FakeGameServices& games() { return games_; }
  engine::HouseAds& ads() { return ads_; }
  engine::Registry& registry() { return registry_; }
  engine::MainQueue& mainQueue() { return mainQueue_; }

 private:
  HostOptions options_;
  engine::Log log_;
  std::unique_ptr<engine::Store> store_;
  std::optional<std::string> storeNotice_;
  engine::Resources resources_;
  engine::SeededRandom random_;
  std::unique_ptr<engine::AppServices> app_;
  engine::RecordingApp* recordingApp_ = nullptr;
  engine::MainQueue mainQueue_;
  engine::FakeGameServices games_;
  engine::HouseAds ads_;
  engine::Registry registry_;
  std::unique_ptr<engine::World> world_;
  std::int64_t frames_ = 0;
};

}  // namespace app
