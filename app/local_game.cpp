#include "app/local_game.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "app/run_journal.h"
#include "engine/core/fault.h"
#include "engine/core/scene_loader.h"
#include "engine/platform/curl_http_client.h"
#include "engine/platform/desktop_app.h"
#include "engine/platform/sodium_signer.h"
#include "engine/platform/sqlite_online_records.h"
#include "engine/platform/sqlite_service_records.h"
#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "game/daily/daily_challenge.h"
#include "game/settings.h"
#include "host/service_options.h"

namespace app {

namespace {

std::unique_ptr<engine::AppServices> makeApp(bool headless) {
  if (headless) return std::make_unique<engine::RecordingApp>();
  return std::make_unique<engine::DesktopApp>();
}

engine::HouseAds::Options adOptions(const HostOptions& options) {
  return host::houseAdOptions(options.adsFail);
}

// Serves every NAME.json of a folder as the scene NAME.
void overlayScenes(engine::Resources& resources, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw engine::SceneError(folder.string() + ": no such scenes folder");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    resources.put("scenes/" + entry.path().stem().string() + ".json", std::move(text).str(),
                  entry.path());
  }
}

host::HostSettings hostSettings(const HostOptions& options) {
  host::HostSettings settings;
  settings.seed = options.seed;
  settings.screen = options.screen;
  settings.safeArea = options.safeArea;
  if (const auto day = game::DailyChallenge::dayOf(options.date)) {
    // Noon of that day, all day long.
    const std::int64_t seconds = *day * 86400 + 43200;
    settings.clock = [seconds] { return seconds; };
  }
  return settings;
}

}  // namespace

LocalPlatform::LocalPlatform(const HostOptions& options)
    : resources_(options.assets.empty() ? engine::Resources::defaultRoot(options.argv0)
                                        : options.assets),
      app_(makeApp(options.headless)),
      ads_(mainQueue_, *app_, adOptions(options)) {
  log_.setEcho(options.echoLog);
  // Before the store is opened, so that a mistyped folder creates nothing.
  std::error_code ec;
  if (!std::filesystem::is_directory(resources_.root(), ec))
    throw engine::SceneError(resources_.root().string() + ": no such assets folder");
  recordingApp_ = dynamic_cast<engine::RecordingApp*>(app_.get());

  // The game services keep their records in the store's file, on its connection; a store that
  // does not save (in memory, or a file it must not write) has none, and they live in memory.
  engine::SqliteStore* sqlite = nullptr;
  if (options.store == HostOptions::kMemoryStore) {
    store_ = std::make_unique<engine::MemoryStore>();
  } else {
    // A file the player named is theirs to look after: one that is not a store is refused and
    // left alone. Only the game's own file at its usual place is kept aside when damaged.
    const bool named = !options.store.empty();
    const std::string path = named ? options.store : engine::defaultStorePath();
    engine::SqliteStore::OpenResult opened =
        engine::SqliteStore::open(path, std::chrono::system_clock::now(), engine::storeMigrations(),
                                  named ? engine::SqliteStore::WhenForeign::kRefuse
                                        : engine::SqliteStore::WhenForeign::kKeepAside);
    sqlite = opened.store.get();
    sqlite_ = sqlite;
    sqlite->setNoticeHandler([this](const std::string& sentence) { log_.notice(sentence); });
    store_ = std::move(opened.store);
    storeNotice_ = std::move(opened.notice);
    if (opened.screenNotice) log_.screenNotice(*opened.screenNotice);
    if (!opened.problem.empty()) log_.write("Store: " + opened.problem);
  }
  try {
    records_ = engine::serviceRecordsOn(sqlite);
  } catch (const engine::StoreError& e) {
    log_.write(std::string("Game services: ") + e.what() + "; they keep nothing this time");
    records_ = std::make_unique<engine::ServiceRecords>();
  }
  try {
    online_ = engine::onlineRecordsOn(sqlite);
  } catch (const engine::StoreError& e) {
    log_.write(std::string("Game services: ") + e.what() + "; they keep nothing this time");
    online_ = std::make_unique<engine::OnlineRecords>();
  }
  http_ = std::make_unique<engine::CurlHttpClient>();
  signer_ = std::make_unique<engine::SodiumSigner>();
  engine::OnlineGameServices::Options games;
  games.local = host::gameServicesOptions(options.player, options.signInFails, options.signedOut);
  games.server = options.services;
  games.playerFromCommandLine = !options.player.empty();
  games_ = std::make_unique<engine::OnlineGameServices>(mainQueue_, log_, *records_, *online_,
                                                        *http_, *signer_, std::move(games));

  if (options.wrapStore) store_ = options.wrapStore(std::move(store_));
  if (!options.scenes.empty()) overlayScenes(resources_, options.scenes);
}

LocalPlatform::~LocalPlatform() {
  if (!store_) return;
  try {
    store_->commit();
  } catch (const engine::StoreError& e) {
    std::cerr << "wordslice: " << e.what() << '\n';
  }
}

std::optional<std::string> LocalPlatform::saveNow() {
  try {
    store_->commit();
  } catch (const engine::StoreError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

std::unique_ptr<engine::Store> LocalPlatform::releaseStore() {
  store_->commit();
  return std::move(store_);
}

engine::Platform LocalPlatform::platform() {
  return {log_, *store_, resources_, *app_, *games_, ads_, mainQueue_};
}

LocalGame::LocalGame(HostOptions options)
    : LocalPlatform(options),
      host::GameHost(LocalPlatform::platform(), hostSettings(options)),
      options_(std::move(options)) {
  // The run being played is kept in the store's file with every commit, so that a game killed
  // mid-run hands it over when it starts again.
  if (engine::SqliteStore* file = savingFile()) {
    try {
      journal_ = std::make_unique<RunJournal>(*file, runRecorder());
    } catch (const engine::StoreError& e) {
      log().write(std::string("Runs: ") + e.what() +
                  "; the run being played is kept in memory only");
      return;
    }
    if (!journal_->problem().empty())
      log().write(
          "Runs: the run the game was playing when it last ended could not be read, and "
          "is dropped: " +
          journal_->problem());
    if (journal_->leftOver()) handOverLeftOver(*journal_->leftOver());
  }
}

LocalGame::~LocalGame() = default;

}  // namespace app
