/*
 * Assembles one game and drives it. The constructor opens the store, overlays extra scenes,
 * registers the classes and builds the world last, from the services made before it; start then
 * loads a scene, and step is called once a frame with input fed in between. The advertisement's
 * state is the switch they share: while an interstitial shows, step holds the game still and
 * presses and keys go to the advertisement instead of the world.
 */
#include "app/game_host.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "engine/core/fault.h"
#include "engine/core/scene_loader.h"
#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "game/register.h"
#include "game/settings.h"

namespace app {

namespace {

std::unique_ptr<engine::AppServices> makeApp(bool headless) {
  if (headless) return std::make_unique<engine::RecordingApp>();
  return std::make_unique<engine::DesktopApp>();
}

engine::HouseAds::Options adOptions(const HostOptions& options) {
  engine::HouseAds::Options ads;
  ads.failToLoad = options.adsFail;
  // The house advertisement asks the player to rate the game: following it opens the store
  // page, as the menu's RATE does.
  ads.followUrl = std::string(game::settings::kStorePageUrl);
  return ads;
}

// Serves every NAME.json of a folder as the scene NAME.
void overlayScenes(engine::Resources& resources, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  // With an error code passed, a folder that cannot be examined counts as no folder and ends in
  // the SceneError below, not in a filesystem exception.
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw engine::SceneError(folder.string() + ": no such scenes folder");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The text is put under the name a scene file has in the assets, so "demo.json" becomes
    // "scenes/demo.json". Subfolders are not searched.
    resources.put("scenes/" + entry.path().stem().string() + ".json", std::move(text).str());
  }
}

}  // namespace

// Members are built in the order the class declares them, whatever the order here: options_ must
// stay first, since the others read it, and mainQueue_ and app_ must stay ahead of ads_, which is
// handed both.
GameHost::GameHost(HostOptions options)
    : options_(std::move(options)),
      resources_(options_.assets.empty() ? engine::Resources::defaultRoot(options_.argv0)
                                         : options_.assets),
      random_(options_.seed),
      app_(makeApp(options_.headless)),
      games_(mainQueue_),
      ads_(mainQueue_, *app_, adOptions(options_)) {
  log_.setEcho(options_.echoLog);
  // The cast gives null for the desktop's services, which is how recordingApp() tells windowed
  // runs apart.
  recordingApp_ = dynamic_cast<engine::RecordingApp*>(app_.get());

  if (options_.store == HostOptions::kMemoryStore) {
    store_ = std::make_unique<engine::MemoryStore>();
  } else {
    const std::string path = options_.store.empty() ? engine::defaultStorePath() : options_.store;
    engine::SqliteStore::OpenResult opened = engine::SqliteStore::open(path);
    store_ = std::move(opened.store);
    storeNotice_ = std::move(opened.notice);
    // The notice is kept for the caller to show to the player, while the problem goes to the debug
    // log.
    if (!opened.problem.empty()) log_.write("Store: " + opened.problem);
  }

  if (!options_.scenes.empty()) overlayScenes(resources_, options_.scenes);

  games_.setSignInSucceeds(!options_.signInFails);
  engine::registerEngineComponents(registry_);
  game::registerGame(registry_);
  game::resetProcessWideState();

  world_ = std::make_unique<engine::World>(engine::Services{
      log_, *store_, resources_, random_, *app_, games_, ads_, registry_, mainQueue_});
  world_->setScreenSize(options_.screen);
}

GameHost::~GameHost() {
  // The world goes before the commit, so that anything written to the store while it is torn down
  // is still saved. The error is caught because an exception leaving a destructor would end the
  // process.
  world_.reset();
  try {
    store_->commit();
  } catch (const engine::StoreError& e) {
    std::cerr << "wordslice: " << e.what() << '\n';
  }
}

void GameHost::start(const std::string& scene) {
  world_->loadSceneNow(scene);
}

bool GameHost::step(double realDelta) {
  ++frames_;
  // Ticked before the check, so the choice between standing still and playing rests on the
  // advertisement's state after this frame's time has passed.
  ads_.tick(realDelta);
  if (ads_.interstitialShowing()) {
    // The game stands still under the advertisement; only its events arrive.
    world_->runServiceCallbacks();
    // No world frame follows on this path, so what the callbacks stored is committed here.
    world_->commitStore();
    return false;
  }
  world_->frame(realDelta);
  return true;
}

void GameHost::pointerDown(engine::Vec2 screen) {
  if (ads_.interstitialShowing()) {
    ads_.press(screen, world_->screenSize());
    return;
  }
  world_->input().pointerDown(screen);
}

void GameHost::pointerMove(engine::Vec2 screen) {
  world_->input().pointerMove(screen);
}

void GameHost::pointerUp(engine::Vec2 screen) {
  world_->input().pointerUp(screen);
}

void GameHost::keyPressed(engine::Input::Key key) {
  if (ads_.interstitialShowing()) {
    if (key == engine::Input::Key::Escape) ads_.closeInterstitial();
    return;
  }
  world_->input().keyPressed(key);
}

}  // namespace app
