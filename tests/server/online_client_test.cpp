// The game's online client on the desktop (OnlineGameServices over libcurl and libsodium, its
// records in a real store file) against a real wordslice-server process on loopback.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/platform/curl_http_client.h"
#include "engine/platform/online_game_services.h"
#include "engine/platform/sodium_signer.h"
#include "engine/platform/sqlite_online_records.h"
#include "engine/platform/sqlite_service_records.h"
#include "engine/store/sqlite_store.h"
#include "game/settings.h"
#include "host/run_log.h"
#include "tests/app/temp_folder.h"
#include "tests/server/server_process.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;
using engine::OnlineGameServices;
using Screen = OnlineGameServices::Screen;

const std::string kBoard(game::settings::kLeaderboardId);
const std::string kFirstAchievement(game::settings::kAchievementIds[0]);

std::string address(unsigned short port) {
  return "http://127.0.0.1:" + std::to_string(port);
}

// A free loopback port, for a server that must come back where it was.
unsigned short freePort(const std::string& folder) {
  ServerProcess probe(folder, {"--db", folder + "/probe.db"});
  const unsigned short port = probe.port();
  probe.terminate();
  return port;
}

// One desktop device: its store file, the services' records in it, and the online client,
// as the program puts them together. Destroying it is the game quitting (a last commit).
class DesktopDevice {
 public:
  DesktopDevice(const fs::path& storeFile, const std::string& server, const std::string& player)
      : store_(std::move(engine::SqliteStore::open(storeFile.string()).store)),
        records_(*store_),
        online_(std::make_unique<engine::SqliteOnlineRecords>(*store_)) {
    OnlineGameServices::Options options;
    options.local.player = player;
    options.local.leaderboards.push_back({kBoard, "LEADERBOARD"});
    for (std::size_t i = 0; i < game::settings::kAchievementIds.size(); ++i)
      options.local.achievements.push_back({std::string(game::settings::kAchievementIds[i]),
                                            std::string(game::settings::kAchievementNames[i]),
                                            "Reach a score"});
    options.server = server;
    options.playerFromCommandLine = true;
    // Short waits, so that a test sees a server come back within a few seconds.
    options.firstRetrySeconds = 0.1;
    options.lastRetrySeconds = 0.4;
    options.runPollSeconds = 0.2;
    services_ = std::make_unique<OnlineGameServices>(queue_, log_, records_, *online_, http_,
                                                     signer_, std::move(options));
  }
  ~DesktopDevice() {
    services_.reset();
    store_->commit();
  }

  OnlineGameServices& services() { return *services_; }
  // The game's values on this device, as the host hands them to the services; what the
  // services take in from the server replaces them, and the sentence is kept.
  engine::StoreValues& values() { return values_; }
  const std::vector<std::string>& notices() const { return notices_; }
  void giveProgressAccess() {
    services_->setProgressAccess(
        {[this] { return host::digestText(host::digestOf(values_)); },
         [this](engine::StoreValues values, std::string notice) {
           values_ = std::move(values);
           notices_.push_back(std::move(notice));
         },
         [this](std::function<void(engine::StoreValues)> take) { take(values_); }});
  }
  engine::Log& log() { return log_; }

  // One frame: the services' tick, the callbacks they posted, the store's commit (unless the
  // frame is cut short by a crash).
  void frame(bool save = true) {
    services_->tick(0.02);
    queue_.drain([](const std::function<void()>& call) { call(); });
    if (save) store_->commit();
  }
  // Frames until `done` holds (true) or ten seconds pass (false).
  bool runUntil(const std::function<bool()>& done, bool save = true) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      frame(save);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Signs in and returns the outcome the game's callback gets.
  std::optional<bool> signIn() {
    std::optional<bool> outcome;
    services_->signIn([&](bool ok) { outcome = ok; });
    runUntil([&] { return outcome.has_value(); });
    return outcome;
  }
  bool deliverAll() {
    return runUntil([&] { return services_->reportsWaiting() == 0; });
  }
  std::vector<std::string> showLeaderboard() {
    services_->showLeaderboard(kBoard);
    runUntil([&] { return services_->screenLines().at(1).rfind("Loading", 0) != 0; });
    return services_->screenLines();
  }
  // The game crashing: the records go without their last changes reaching the file.
  void crash() {
    services_.reset();
    online_.reset();
  }

 private:
  engine::Log log_;
  engine::MainQueue queue_;
  std::unique_ptr<engine::SqliteStore> store_;
  engine::SqliteServiceRecords records_;
  std::unique_ptr<engine::SqliteOnlineRecords> online_;
  engine::CurlHttpClient http_;
  engine::SodiumSigner signer_;
  std::unique_ptr<OnlineGameServices> services_;
  engine::StoreValues values_;
  std::vector<std::string> notices_;
};

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines)
    if (line.find(wanted) != std::string::npos) return true;
  return false;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + " | ";
  return all;
}

// The server's board as anyone reads it.
nlohmann::json top(unsigned short port) {
  HttpClient client("127.0.0.1", port);
  const auto answer = client.request("GET", "/v1/leaderboards/" + kBoard + "/top?limit=10");
  if (!answer || answer->status != 200) return {};
  return nlohmann::json::parse(answer->body);
}

// How many reports the server's database has counted (read with the server stopped).
long countedReports(const fs::path& database) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM reports", -1, &statement, nullptr);
  const long count =
      sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

TEST(OnlineClient, TwoPlayersSignInReportAndSeeEachOtherOnTheBoard) {
  const app_tests::TempFolder scratch;
  ServerProcess server(scratch.path.string(), {"--db", (scratch.path / "server.db").string()});
  const std::string at = address(server.port());
  DesktopDevice ana(scratch.path / "ana.db", at, "ana");
  DesktopDevice ben(scratch.path / "ben.db", at, "ben");

  ASSERT_EQ(ana.signIn(), true);
  ASSERT_EQ(ben.signIn(), true);
  EXPECT_EQ(ana.services().status(), "Signed in as ana");

  bool reported = false;
  ana.services().reportScore(120, kBoard, [&](bool ok) { reported = ok; });
  ana.services().reportProgress(kFirstAchievement, 100.0, nullptr);
  ben.services().reportScore(80, kBoard, nullptr);
  ASSERT_TRUE(ana.deliverAll());
  ASSERT_TRUE(ben.deliverAll());
  EXPECT_TRUE(reported);

  const nlohmann::json board = top(server.port());
  ASSERT_EQ(board.value("total", 0), 2) << board.dump();
  EXPECT_EQ(board["rows"][0]["name"], "ana");
  EXPECT_EQ(board["rows"][0]["score"], 120);

  const auto lines = ben.showLeaderboard();
  EXPECT_EQ(lines.at(1), "Signed in as ben - 2 players") << joined(lines);
  EXPECT_TRUE(hasLine(lines, "1. ana 120")) << joined(lines);
  EXPECT_TRUE(hasLine(lines, "2. ben 80")) << joined(lines);
  EXPECT_TRUE(lines.back().ends_with("(you)")) << joined(lines);

  ana.services().showAchievements();
  ASSERT_TRUE(
      ana.runUntil([&] { return ana.services().screenLines().at(1) == "Signed in as ana"; }));
  const auto achievements = ana.services().screenLines();
  EXPECT_TRUE(achievements.at(2).find(": unlocked 20") != std::string::npos)
      << joined(achievements);
  EXPECT_TRUE(achievements.at(3).ends_with(": locked")) << joined(achievements);
}

TEST(OnlineClient, ReportsWaitThroughAnOutageAndAQuitAndArriveOnce) {
  const app_tests::TempFolder scratch;
  const fs::path database = scratch.path / "server.db";
  const unsigned short port = freePort(scratch.path.string());
  const std::string listen = "127.0.0.1:" + std::to_string(port);
  auto server = std::make_unique<ServerProcess>(
      scratch.path.string(),
      std::vector<std::string>{"--listen", listen, "--db", database.string()});
  const fs::path store = scratch.path / "ana.db";
  {
    DesktopDevice ana(store, address(port), "ana");
    ASSERT_EQ(ana.signIn(), true);
    server->kill();
    for (const int score : {50, 60, 70}) ana.services().reportScore(score, kBoard, nullptr);
    ana.services().reportProgress(kFirstAchievement, 100.0, nullptr);
    for (int i = 0; i < 20; ++i) ana.frame();  // tries, and fails, to deliver
    EXPECT_EQ(ana.services().reportsWaiting(), 4u);
    // The leaderboard out of reach shows the local rows rather than nothing.
    const auto offline = ana.showLeaderboard();
    EXPECT_EQ(offline.at(1), "Offline - this device's own records") << joined(offline);
    EXPECT_TRUE(hasLine(offline, "1. ana 70")) << joined(offline);
  }  // the game quits with the reports waiting

  // The next run, with the server still away: the kept session signs the player in.
  {
    DesktopDevice ana(store, address(port), "ana");
    EXPECT_TRUE(ana.services().isSignedIn());
    EXPECT_EQ(ana.signIn(), true);
    EXPECT_EQ(ana.services().status(), "Offline - signed in as ana; 4 reports to send");
    EXPECT_EQ(ana.services().reportsWaiting(), 4u);

    // The server comes back: every report arrives, in order, and leaves the queue.
    server = std::make_unique<ServerProcess>(
        scratch.path.string(),
        std::vector<std::string>{"--listen", listen, "--db", database.string()});
    ASSERT_TRUE(ana.deliverAll()) << ana.services().reportsWaiting() << " still waiting";
  }
  const nlohmann::json board = top(port);
  ASSERT_EQ(board.value("total", 0), 1) << board.dump();
  EXPECT_EQ(board["rows"][0]["score"], 70);
  server->terminate();
  EXPECT_EQ(countedReports(database), 4);
}

TEST(OnlineClient, AReportDeliveredJustBeforeACrashIsSentAgainAndCountedOnce) {
  const app_tests::TempFolder scratch;
  const fs::path database = scratch.path / "server.db";
  ServerProcess server(scratch.path.string(), {"--db", database.string()});
  const fs::path store = scratch.path / "ana.db";
  {
    DesktopDevice ana(store, address(server.port()), "ana");
    ASSERT_EQ(ana.signIn(), true);
    ana.services().reportScore(90, kBoard, nullptr);
    ana.frame();  // the frame that made the report commits it
    // Delivered, and the game dies before the frame that takes it off the queue commits.
    ASSERT_TRUE(ana.runUntil([&] { return ana.services().reportsWaiting() == 0; }, false));
    ana.crash();
  }
  {
    DesktopDevice ana(store, address(server.port()), "ana");
    EXPECT_EQ(ana.services().reportsWaiting(), 1u);  // it is sent again
    ASSERT_TRUE(ana.deliverAll());
  }
  EXPECT_EQ(top(server.port())["rows"][0]["score"], 90);
  server.terminate();
  EXPECT_EQ(countedReports(database), 1);
}

TEST(OnlineClient, AFirstSignInWithNoServerFailsAndQueuesNothing) {
  const app_tests::TempFolder scratch;
  const unsigned short port = freePort(scratch.path.string());  // nobody listens there now
  DesktopDevice ana(scratch.path / "ana.db", address(port), "ana");
  EXPECT_FALSE(ana.services().isSignedIn());
  EXPECT_EQ(ana.signIn(), false);
  bool reported = true;
  ana.services().reportScore(40, kBoard, [&](bool ok) { reported = ok; });
  for (int i = 0; i < 20; ++i) ana.frame();
  EXPECT_FALSE(reported);  // signed out: nothing is queued, as the game's services promise
  EXPECT_EQ(ana.services().reportsWaiting(), 0u);
}

TEST(OnlineClient, ARecoveryCodeMovesThePlayerToAnotherDevice) {
  const app_tests::TempFolder scratch;
  ServerProcess server(scratch.path.string(), {"--db", (scratch.path / "server.db").string()});
  const std::string at = address(server.port());
  std::string code;
  {
    DesktopDevice phone(scratch.path / "phone.db", at, "ana");
    ASSERT_EQ(phone.signIn(), true);
    phone.services().reportScore(300, kBoard, nullptr);
    ASSERT_TRUE(phone.deliverAll());
    code = phone.services().recoveryCode();
  }
  DesktopDevice laptop(scratch.path / "laptop.db", at, "someone");
  ASSERT_EQ(laptop.signIn(), true);  // the laptop's own player, until the code is entered
  laptop.services().reportScore(10, kBoard, nullptr);
  // Mistyped codes change nothing.
  std::string typo = code;
  typo[0] = typo[0] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(laptop.services().useRecoveryCode(typo).ok);
  EXPECT_FALSE(laptop.services().useRecoveryCode("hello").ok);

  const auto taken = laptop.services().useRecoveryCode(code);
  EXPECT_TRUE(taken.ok) << taken.message;
  ASSERT_TRUE(laptop.runUntil([&] { return laptop.services().isSignedIn(); }));
  ASSERT_TRUE(laptop.deliverAll());  // the laptop's own report still goes, as its own player
  const auto lines = laptop.showLeaderboard();
  EXPECT_TRUE(hasLine(lines, "1. ana 300")) << joined(lines);
  EXPECT_TRUE(lines.at(2).ends_with("(you)")) << joined(lines);
  EXPECT_TRUE(hasLine(lines, "2. someone 10")) << joined(lines);
  EXPECT_EQ(laptop.services().recoveryCode(), code);
}

// The player's progress on the server: the first device's values become the first progress,
// and the recovery code on a new device brings all of it there.
TEST(OnlineClient, ARecoveryCodeBringsThePlayersWholeProgressToANewDevice) {
  const app_tests::TempFolder scratch;
  ServerProcess server(scratch.path.string(), {"--db", (scratch.path / "server.db").string()});
  const std::string at = address(server.port());
  const engine::StoreValues played{{"BestScore", std::int32_t{120}},
                                   {"Box", std::int32_t{64}},
                                   {"Coins", std::int32_t{13}},
                                   {"firsttime", std::int32_t{1}},
                                   {"Wordz0", std::string("verso")}};
  std::string code;
  {
    DesktopDevice phone(scratch.path / "phone.db", at, "ana");
    phone.values() = played;
    phone.giveProgressAccess();
    ASSERT_EQ(phone.signIn(), true);
    // A player new to the server: this device's values are sent as the first progress.
    ASSERT_TRUE(phone.runUntil([&] { return phone.services().reportsWaiting() > 0; }))
        << joined(phone.log().lines());
    ASSERT_TRUE(phone.deliverAll());
    EXPECT_TRUE(phone.notices().empty());
    EXPECT_EQ(phone.values(), played);
    code = phone.services().recoveryCode();
  }
  {
    // Signing in again on the same device changes nothing: the digests agree.
    DesktopDevice phone(scratch.path / "phone.db", at, "ana");
    phone.values() = played;
    phone.giveProgressAccess();
    ASSERT_EQ(phone.signIn(), true);
    ASSERT_TRUE(phone.runUntil([&] { return !phone.services().busy(); }));
    EXPECT_TRUE(phone.notices().empty()) << phone.notices().front();
    EXPECT_EQ(phone.services().reportsWaiting(), 0u);
  }

  DesktopDevice laptop(scratch.path / "laptop.db", at, "someone");
  laptop.values() = {
      {"Box", std::int32_t{100}}, {"Coins", std::int32_t{10}}, {"firsttime", std::int32_t{1}}};
  laptop.giveProgressAccess();
  ASSERT_EQ(laptop.signIn(), true);  // the laptop's own new player
  ASSERT_TRUE(laptop.runUntil([&] { return !laptop.services().busy(); }));
  EXPECT_TRUE(laptop.notices().empty());

  ASSERT_TRUE(laptop.services().useRecoveryCode(code).ok);
  ASSERT_TRUE(laptop.runUntil([&] { return !laptop.notices().empty(); }))
      << joined(laptop.log().lines());
  EXPECT_EQ(laptop.values(), played);
  EXPECT_EQ(laptop.notices(),
            std::vector<std::string>{"Your progress from the server was brought to this device."});
}

}  // namespace
}  // namespace server::testing
