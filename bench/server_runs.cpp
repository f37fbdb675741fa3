// bench/server's runs: how many runs one core verifies a second, and how long an upload waits
// to be ranked when a server with two verifier threads takes 100 uploads a second.
//
//   server_runs SERVER_PROGRAM [SESSIONS] [UPLOAD_SECONDS]
//
// 1. SESSIONS (default 16) sessions of the bot, 120 seconds of play each from the splash, cut
//    into the runs the game recorded: the runs real players upload.
// 2. One core: every run of those sessions replayed alone (host::replayRun, from the values the
//    run before ended with), then the same runs verified by a Verifier on the calling thread
//    (claim, replay from the held progress, record) on a SQLite database of its own, each
//    session uploaded by a player of its own.
// 3. Loopback: SERVER_PROGRAM on a new SQLite file with verify_threads 2 and no rate limits;
//    uploads at 100 a second for UPLOAD_SECONDS (default 5), each session again under a new
//    player as often as needed, a player's runs in order; then the delay of each run from its
//    upload to its verification (and its score ranked, in the same transaction), from the
//    times the database recorded.
// Prints one JSON object a line for bench/server's table.
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/resources.h"
#include "host/run_log.h"
#include "host/run_replay.h"
#include "server/api/api.h"
#include "server/api/validation.h"
#include "server/auth/keys.h"
#include "server/config.h"
#include "server/db/database.h"
#include "server/metrics.h"
#include "server/runs/verifier.h"
#include "tests/server/device.h"
#include "tests/support/bot_session.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

server::db::RunUpload uploadOf(const host::RunLog& run, std::uint64_t report) {
  server::db::RunUpload upload;
  upload.report = server::testing::reportId(report);
  upload.run = server::encodeBase64(run.encode());
  upload.fingerprint = server::auth::tokenHash(upload.run);
  upload.gameVersion = run.gameVersion;
  upload.claimedDigest = host::digestText(run.claim.valuesDigest);
  upload.claimedScore = run.claim.score;
  return upload;
}

// `botSeconds`: the wall time the bot took to play the same sessions, recording them.
void oneCore(const std::vector<std::vector<host::RunLog>>& sessions, double botSeconds,
             const host::ReplayAssets& assets, const fs::path& folder) {
  std::size_t runs = 0;
  double gameSeconds = 0;
  // Once before timing: the first replay of a process reads and builds what every later one
  // finds ready.
  host::replayRun(sessions.front().front(), {}, assets);
  const auto replayStart = Clock::now();
  for (const auto& session : sessions) {
    engine::StoreValues values;
    for (const host::RunLog& run : session) {
      const host::ReplayResult replay = host::replayRun(run, values, assets);
      if (!replay.replayed || replay.reached != run.claim)
        std::cerr << "server_runs: a bot run did not replay to its claim\n";
      values = replay.endValues;
      ++runs;
      gameSeconds += run.seconds();
    }
  }
  const double replaySeconds = since(replayStart);

  const auto database = server::db::openDatabase((folder / "one-core.db").string(), 1);
  server::ServerConfig config = server::ServerConfig::gameDefaults();
  server::Metrics metrics;
  std::int64_t now = server::Api::systemClock();
  server::runs::Verifier verifier(*database, config, metrics, assets, [&now] { return now; });
  std::uint64_t report = 1;
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    const auto player = database->signIn("bench key " + std::to_string(s), "bench", now);
    for (const host::RunLog& run : sessions[s])
      database->addRun(player->id, uploadOf(run, report++), false, now++);
  }
  const auto verifyStart = Clock::now();
  std::size_t verified = 0;
  while (verifier.verifyNext()) ++verified;
  const double verifySeconds = since(verifyStart);
  std::cout << json{{"name", "runs verified on one core"},
                    {"result",
                     {{"runs", verified},
                      {"verified", metrics.runsDone("verified")},
                      {"game_seconds_per_run", gameSeconds / static_cast<double>(runs)},
                      {"replayed_per_second", static_cast<double>(runs) / replaySeconds},
                      {"verified_per_second", static_cast<double>(verified) / verifySeconds},
                      {"game_seconds_replayed_per_second", gameSeconds / replaySeconds},
                      {"game_seconds_verified_per_second", gameSeconds / verifySeconds},
                      {"game_seconds_played_by_the_bot_per_second", gameSeconds / botSeconds},
                      {"verified_to_bot", botSeconds / verifySeconds}}}}
                   .dump()
            << std::endl;
}

// The program in a child, its output in `out`; its port once it listens.
pid_t startServer(const std::string& program, const fs::path& folder, unsigned short& port) {
  const fs::path config = folder / "config.json";
  const json unlimited = {{"per_second", 1e9}, {"burst", 1e9}};
  std::ofstream(config) << json{{"verify_threads", 2},
                                {"rate_limits",
                                 {{"per_address", unlimited}, {"per_player", unlimited}}}}
                               .dump();
  const std::string out = (folder / "server.out").string();
  const std::string db = (folder / "loopback.db").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    std::freopen((folder / "server.err").c_str(), "w", stderr);
    ::execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--db", db.c_str(),
            "--config", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  static const std::regex ready("listening on http://127\\.0\\.0\\.1:([0-9]+)");
  for (int i = 0; i < 1500; ++i) {
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string s = text.str();
    if (std::regex_search(s, m, ready)) {
      port = static_cast<unsigned short>(std::stoi(m[1]));
      return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  return -1;
}

int loopback(const std::vector<std::vector<host::RunLog>>& sessions, const std::string& program,
             double uploadSeconds, const fs::path& folder) {
  unsigned short port = 0;
  const pid_t server = startServer(program, folder, port);
  if (server < 0) {
    std::cerr << "server_runs: " << program << " did not start\n";
    return 1;
  }
  constexpr double kPerSecond = 100;
  const auto uploads = static_cast<std::size_t>(uploadSeconds * kPerSecond);
  // Enough players that each plays its session once: a player's runs in order, the players
  // taking turns, so the queue always holds runs of many players.
  std::size_t perSession = 0;
  for (const auto& s : sessions) perSession += s.size();
  perSession /= sessions.size();
  const std::size_t players = uploads / std::max<std::size_t>(1, perSession) + 1;
  std::vector<server::testing::Device> devices(players);
  for (std::size_t p = 0; p < players; ++p)
    if (!devices[p].signIn(port, "bench " + std::to_string(p))) {
      std::cerr << "server_runs: signing in failed\n";
      ::kill(server, SIGKILL);
      return 1;
    }
  std::vector<std::size_t> next(players, 0);
  std::vector<std::int64_t> ids;
  std::size_t refusedUploads = 0;
  const auto start = Clock::now();
  for (std::size_t i = 0, p = 0; i < uploads; p = (p + 1) % players) {
    const auto& session = sessions[p % sessions.size()];
    if (next[p] >= session.size()) continue;
    std::this_thread::sleep_until(
        start + std::chrono::microseconds(static_cast<std::int64_t>(1e6 * i / kPerSecond)));
    const host::RunLog& run = session[next[p]++];
    const std::string body = json{{"report", server::testing::reportId(i + 1)},
                                  {"run", server::encodeBase64(run.encode())}}
                                 .dump();
    const auto answer = devices[p].send(port, "POST", "/v1/runs", body);
    if (answer && answer->status == 202)
      ids.push_back(json::parse(answer->body)["run"].get<std::int64_t>());
    else
      ++refusedUploads;
    ++i;
  }
  const double sent = since(start);

  // Every run done, within a minute.
  const auto database = server::db::openDatabase((folder / "loopback.db").string(), 1);
  std::vector<double> delays;
  std::size_t verified = 0;
  for (int wait = 0; wait < 600; ++wait) {
    delays.clear();
    verified = 0;
    for (const std::int64_t id : ids) {
      const auto run = database->run(id);
      if (!run || !run->doneAt) break;
      delays.push_back(static_cast<double>(*run->doneAt - run->uploadedAt));
      if (run->status == server::db::kRunVerified) ++verified;
    }
    if (delays.size() == ids.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  std::sort(delays.begin(), delays.end());
  const auto at = [&](double q) {
    return delays.empty() ? 0.0 : delays[static_cast<std::size_t>(q * (delays.size() - 1))];
  };
  std::cout << json{{"name", "upload to ranked, 100 uploads a second, 2 verifier threads"},
                    {"result",
                     {{"uploads", uploads},
                      {"seconds", sent},
                      {"refused", refusedUploads},
                      {"done", delays.size()},
                      {"verified", verified},
                      {"p50_ms", at(0.5)},
                      {"p99_ms", at(0.99)},
                      {"max_ms", at(1.0)}}}}
                   .dump()
            << std::endl;
  return delays.size() == ids.size() && refusedUploads == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || sodium_init() < 0) {
    std::cerr << "usage: server_runs SERVER_PROGRAM [SESSIONS] [UPLOAD_SECONDS]\n";
    return 2;
  }
  const int sessionCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
  const double uploadSeconds = argc > 3 ? std::max(1.0, std::atof(argv[3])) : 5;
  const fs::path folder =
      fs::temp_directory_path() / ("wordslice-server-runs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const host::ReplayAssets assets(engine::Resources::defaultRoot(argv[0]));
  std::vector<std::vector<host::RunLog>> sessions;
  const auto botStart = Clock::now();
  for (int s = 0; s < sessionCount; ++s)
    sessions.push_back(testing_support::BotSession(static_cast<std::uint64_t>(s) + 1, 120).runs);
  const double botSeconds = since(botStart);
  oneCore(sessions, botSeconds, assets, folder);
  const int status = loopback(sessions, argv[1], uploadSeconds, folder);
  fs::remove_all(folder);
  return status;
}
