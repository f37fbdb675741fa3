#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/resources.h"
#include "engine/platform/app_services.h"
#include "engine/platform/device_signer.h"
#include "engine/platform/house_ads.h"
#include "engine/platform/http_client.h"
#include "engine/platform/online_game_services.h"
#include "engine/platform/online_records.h"
#include "engine/platform/platform.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"
#include "host/game_host.h"

namespace app {

class RunJournal;

// How a run of the game on this computer is set up. The command line, the scenario runner,
// the replayer and the benchmarks fill one of these in and hand it to a LocalGame.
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
  bool mute = false;     // the front end plays no sound, whatever the player's settings
  // The window opens in full screen, whatever the player's setting, until the player changes
  // it; the stored setting is left as it is.
  bool fullScreen = false;
  bool adsFail = false;  // every interstitial fails to load
  bool signInFails = false;
  // The player starts signed out of the game services, until a sign-in completes.
  bool signedOut = false;
  // The local player's name on the leaderboard; empty: the system user's name.
  std::string player;
  // The game services' server for this run ("http://127.0.0.1:8750"); empty: the one set on
  // the settings screen, else the local profile.
  std::string services;
  bool echoLog = true;  // the debug log also goes to stderr
  engine::Vec2 screen{540, 960};
  engine::Insets safeArea;  // pixels in from each edge of the game area the controls keep
  // The date the game plays on, "YYYY-MM-DD" (UTC), whatever the clock says; empty: today's.
  std::string date;
  // Given the store as opened, returns the store the game runs on: a tool's wrapper around it
  // (the crash test reports every commit before it is made). Unset: the store as opened.
  std::function<std::unique_ptr<engine::Store>(std::unique_ptr<engine::Store>)> wrapStore;
};

// This computer as the game's platform: the log, the store (an SQLite file or memory), the
// assets folder, the desktop's or a recording app services, the local game-services client
// and the house advertisements. Construction opens the store, throwing engine::StoreError
// when it cannot be used at all, and engine::SceneError for a missing scenes folder.
class LocalPlatform {
 public:
  explicit LocalPlatform(const HostOptions& options);
  ~LocalPlatform();
  LocalPlatform(const LocalPlatform&) = delete;
  LocalPlatform& operator=(const LocalPlatform&) = delete;

  engine::Platform platform();

  // Commits what is still pending. Returns why the progress could not be saved (a full disk),
  // or nothing when everything is lasting; a store that keeps nothing counts as saved.
  std::optional<std::string> saveNow();

  // Commits and hands over the store, for a game started again on the same store in memory
  // (a scenario's restart); this platform then keeps nothing and must be destroyed next, the
  // store outliving it.
  std::unique_ptr<engine::Store> releaseStore();

  // The sentence for the player when the store file could not be used as it is (kept aside,
  // or written by a newer version), in which case the game goes on.
  const std::optional<std::string>& storeNotice() const { return storeNotice_; }
  // Null in windowed runs, whose app services are the desktop's.
  engine::RecordingApp* recordingApp() { return recordingApp_; }
  engine::OnlineGameServices& games() { return *games_; }
  engine::HouseAds& ads() { return ads_; }

 protected:
  // The store's file when it saves to one, for the records kept beside the values.
  engine::SqliteStore* savingFile() const {
    return sqlite_ != nullptr && sqlite_->savesProgress() ? sqlite_ : nullptr;
  }

 private:
  engine::Log log_;
  std::unique_ptr<engine::Store> store_;
  // The file store_ writes to (the store itself, or the one it wraps), or null.
  engine::SqliteStore* sqlite_ = nullptr;
  std::optional<std::string> storeNotice_;
  engine::Resources resources_;
  std::unique_ptr<engine::AppServices> app_;
  engine::RecordingApp* recordingApp_ = nullptr;
  engine::MainQueue mainQueue_;
  // The game services' records live in the store's file (in memory with a store in memory),
  // so they come after the store and go before it.
  std::unique_ptr<engine::ServiceRecords> records_;
  std::unique_ptr<engine::OnlineRecords> online_;
  std::unique_ptr<engine::HttpClient> http_;
  std::unique_ptr<engine::DeviceSigner> signer_;
  std::unique_ptr<engine::OnlineGameServices> games_;
  engine::HouseAds ads_;
};

// The game on this computer: the one host, on the local platform. The platform is built first
// and outlives the host. Windowed play, headless runs, screenshots, scenarios, replays and
// benchmarks all run one of these.
class LocalGame : public LocalPlatform, public host::GameHost {
 public:
  explicit LocalGame(HostOptions options);
  ~LocalGame() override;

  const HostOptions& options() const { return options_; }

  // The local services themselves, for scripts and tests that answer an advertisement or
  // look at what was reported.
  using host::GameHost::platform;
  using LocalPlatform::ads;
  using LocalPlatform::games;

 private:
  HostOptions options_;
  // The run being played, kept in the store's file (none with a store in memory).
  std::unique_ptr<RunJournal> journal_;
};

}  // namespace app
