// Runs through the real wordslice-server on loopback: uploads of a real run's size pass the
// HTTP layer (which holds every other route to 16 KB), verifier threads verify them without
// being asked, the default config's board ranks no claimed score, and a run a killed server's
// verifier had taken is verified by another server once its lease runs out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "game/settings.h"
#include "server/db/database.h"
#include "tests/app/temp_folder.h"
#include "tests/server/device.h"
#include "tests/server/openapi_check.h"
#include "tests/server/runs_fixture.h"
#include "tests/server/server_process.h"

namespace server::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kBoard(game::settings::kLeaderboardId);

// The game's defaults (its board verified), `threads` verifiers, no rate limits.
std::string configFile(const fs::path& folder, int threads) {
  const fs::path file = folder / ("config-" + std::to_string(threads) + ".json");
  const json unlimited = {{"per_second", 1e9}, {"burst", 1e9}};
  std::ofstream(file) << json{{"verify_threads", threads},
                              {"rate_limits",
                               {{"per_address", unlimited}, {"per_player", unlimited}}}}
                             .dump();
  return file.string();
}

void expectDocumented(const std::string& method, const std::string& route,
                      const std::optional<HttpResponse>& answer) {
  ASSERT_TRUE(answer.has_value()) << method << " " << route;
  for (const std::string& problem : OpenApi::shipped().check(
           method, route, answer->status, answer->header("Content-Type"), answer->body))
    ADD_FAILURE() << problem;
}

// The run's status once it is no longer queued (polled for at most 60 s).
json settled(Device& device, unsigned short port, std::int64_t run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const auto answer = device.send(port, "GET", "/v1/runs/" + std::to_string(run));
    expectDocumented("GET", "/v1/runs/{id}", answer);
    const json status = json::parse(answer ? answer->body : "null", nullptr, false);
    if (!status.is_object() || status.value("status", "") != "queued" ||
        std::chrono::steady_clock::now() > deadline)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(RunsProcess, RunsOfARealSizeAreTakenVerifiedAndCountedWhileOtherBodiesStaySmall) {
  const app_tests::TempFolder folder;
  ServerProcess server(folder.path.string(), {"--db", (folder.path / "s.db").string(), "--config",
                                              configFile(folder.path, 2)});
  Device ana;
  ASSERT_TRUE(ana.signIn(server.port(), "Ana"));

  // A long run: the splash and menu, then the pointer moved 100,000 times, about 1.2 MB as
  // sent, 75 times what any other route takes.
  host::RunLog run = idleSession(7, 400);
  host::RunEvent move;
  move.kind = host::RunEvent::Kind::Move;
  for (int i = 0; i < 100'000; ++i) {
    move.position = {static_cast<float>(i % 540), static_cast<float>(i % 960)};
    run.events.push_back(move);
  }
  const Played played = playHonestly(run, {});
  const std::string body = runBody(reportId(1), played.run);
  ASSERT_GT(body.size(), 1'000'000u);
  const auto uploaded = ana.send(server.port(), "POST", "/v1/runs", body);
  expectDocumented("POST", "/v1/runs", uploaded);
  ASSERT_EQ(uploaded->status, 202) << uploaded->body;
  const std::int64_t id = json::parse(uploaded->body)["run"];
  const json status = settled(ana, server.port(), id);
  EXPECT_EQ(status["status"], "verified") << status;
  EXPECT_EQ(status["digest"], host::digestText(host::digestOf(played.end)));
  const auto progress = ana.send(server.port(), "GET", "/v1/me/progress");
  expectDocumented("GET", "/v1/me/progress", progress);
  EXPECT_EQ(json::parse(progress->body)["revision"], 1);

  // Every other route keeps its 16 KB.
  const auto name = ana.send(server.port(), "PUT", "/v1/me/name",
                             json{{"name", std::string(20'000, 'a')}}.dump());
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->status, 413);
  EXPECT_EQ(json::parse(name->body)["error"], "body_too_large");
  // And the runs' route its 16 MB: refused as soon as the headers say more is coming.
  test::HttpClient raw("127.0.0.1", server.port());
  ASSERT_TRUE(
      raw.sendRaw("POST /v1/runs HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + ana.token() +
                  "\r\nContent-Length: " + std::to_string(16 * 1024 * 1024 + 1) + "\r\n\r\n{"));
  const auto tooLarge = raw.readResponse();
  ASSERT_TRUE(tooLarge.has_value());
  EXPECT_EQ(tooLarge->status, 413);
  EXPECT_EQ(json::parse(tooLarge->body)["error"], "body_too_large");

  // The game's board, verified by default, ranks no claimed score.
  const auto claimed = ana.send(server.port(), "POST", "/v1/leaderboards/" + kBoard + "/scores",
                                json{{"score", 5000}, {"report", reportId(2)}}.dump());
  expectDocumented("POST", "/v1/leaderboards/{id}/scores", claimed);
  EXPECT_EQ(json::parse(claimed->body), (json{{"best", 0}, {"rank", 0}, {"kept", false}}));
  const auto top = ana.send(server.port(), "GET", "/v1/leaderboards/" + kBoard + "/top");
  EXPECT_EQ(json::parse(top->body)["total"], 0);

  // The verifier counts a run just after the database holds its outcome, which the client may
  // read first: a moment's wait, bounded.
  std::optional<HttpResponse> metrics;
  for (int tries = 0; tries < 100; ++tries) {
    metrics = ana.send(server.port(), "GET", "/metrics");
    ASSERT_TRUE(metrics.has_value());
    if (metrics->body.find("wordslice_run_verify_seconds_count 1\n") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(metrics->body.find("wordslice_runs_verified_total 1\n"), std::string::npos);
  EXPECT_NE(metrics->body.find("wordslice_run_verify_seconds_count 1\n"), std::string::npos);
  EXPECT_EQ(server.terminate(), 0);
}

TEST(RunsProcess, ARunAKilledServerHadTakenIsVerifiedByAnother) {
  const app_tests::TempFolder folder;
  const std::string database = (folder.path / "s.db").string();
  fs::create_directories(folder.path / "a");
  fs::create_directories(folder.path / "b");
  auto first = std::make_unique<ServerProcess>(
      (folder.path / "a").string(),
      std::vector<std::string>{"--db", database, "--config", configFile(folder.path, 0)});
  Device ana;
  ASSERT_TRUE(ana.signIn(first->port(), "Ana"));
  const auto uploaded = ana.send(first->port(), "POST", "/v1/runs",
                                 runBody(reportId(1), playHonestly(idleSession(7, 400), {}).run));
  ASSERT_EQ(uploaded->status, 202);
  const std::int64_t id = json::parse(uploaded->body)["run"];

  // The first server's verifier takes it, for two seconds, and the server is killed.
  const auto leaseUntil = std::chrono::system_clock::now() + std::chrono::seconds(2);
  {
    const auto opened = db::openDatabase(database, 1);
    const std::int64_t now = Api::systemClock();
    ASSERT_TRUE(opened->claimRun(host::kGameVersion, now, now + 2000).has_value());
  }
  first->kill();

  ServerProcess second((folder.path / "b").string(),
                       {"--db", database, "--config", configFile(folder.path, 1)});
  const json status = settled(ana, second.port(), id);
  EXPECT_EQ(status["status"], "verified") << status;
  EXPECT_GE(std::chrono::system_clock::now(), leaseUntil);
  EXPECT_EQ(second.terminate(), 0);
}

}  // namespace
}  // namespace server::testing
