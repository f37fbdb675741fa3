#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/store.h"
#include "host/run_log.h"
#include "host/run_replay.h"
#include "server/api/api.h"
#include "server/runs/verifier.h"
#include "tests/app/temp_folder.h"
#include "tests/support/bot_session.h"

namespace server::testing {

// The game's assets, read once for every test of this process.
const host::ReplayAssets& gameAssets();

// A run as a session of the game begins: the splash in the program's first frame, then
// `frames` fixed frames with nothing touched (a few hundred take the game to the menu, which
// writes a first session's values), from the store's `start` values. Its claim is empty.
host::RunLog idleSession(std::uint64_t seed, int frames, const engine::StoreValues& start = {});

// What an honest client sends: the run with the claim its replay from `start` reaches.
struct Played {
  host::RunLog run;
  engine::StoreValues end;
};
Played playHonestly(host::RunLog run, const engine::StoreValues& start);

// The bot's session from the splash screen on, cut into the runs the game recorded: what a
// real player's game uploads, words found and scored.
using testing_support::BotSession;

// The body of POST /v1/runs.
std::string runBody(const std::string& report, const host::RunLog& run);
std::string runBodyOfBytes(const std::string& report, std::string_view bytes);

enum class Backend { kSqlite, kPostgres };
void PrintTo(Backend backend, std::ostream* out);

// The API and a verifier without threads on a fresh database (SQLite or PostgreSQL), with the
// clock in the test's hands: runs are verified when the test calls verify(). The config is
// the game's defaults (its board verified), without rate limits. Every answer is checked
// against server/openapi.yaml.
class RunsTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  struct Answer {
    int status = 0;
    nlohmann::json body;
  };
  Answer call(const std::string& method, const std::string& target, const std::string& body = "",
              const std::string& token = "");
  // A new player signed in; the token.
  std::string signIn(const std::string& name);
  std::int64_t playerOf(const std::string& token);
  // Uploads a run; its id (failing the test unless it was queued).
  std::int64_t upload(const std::string& token, const host::RunLog& run, int report);
  // Verifies every run that is ready; how many.
  int verifyAll();
  nlohmann::json runStatus(const std::string& token, std::int64_t run);
  nlohmann::json progress(const std::string& token);
  nlohmann::json top();

  app_tests::TempFolder folder_;
  std::string where_;
  std::unique_ptr<db::Database> database_;
  ServerConfig config_;
  Metrics metrics_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<runs::Verifier> verifier_;
  std::int64_t now_ = 1'798'000'000'000;
};

}  // namespace server::testing
