// The real wordslice-server in a child process on loopback, over SQLite and over the PostgreSQL
// cluster the test fixture runs: what it refuses at start, hostile requests, killed mid-load,
// its database stopped under load, two servers on one database, and SIGTERM.
#include "tests/server/server_process.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>

#include "game/settings.h"
#include "tests/app/temp_folder.h"
#include "tests/server/openapi_check.h"
#include "tests/server/postgres_cluster.h"

namespace server::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kBoard(game::settings::kLeaderboardId);
const std::string kScores = "/v1/leaderboards/" + kBoard + "/scores";

using app_tests::TempFolder;

// A config that lets one test machine send as fast as it likes, to the game's board ranking
// the scores reported to it.
std::string unlimitedConfig(const fs::path& folder) {
  const fs::path file = folder / "config.json";
  const json unlimited = {{"per_second", 1e9}, {"burst", 1e9}};
  std::ofstream(file) << json{{"leaderboards", {{{"id", kBoard}, {"verified", false}}}},
                              {"rate_limits",
                               {{"per_address", unlimited}, {"per_player", unlimited}}}}
                             .dump();
  return file.string();
}

// One report that the server answered: what it answered, to be asked again after a restart.
struct Answered {
  std::size_t device;
  std::string report;
  std::int64_t score;
  std::string body;
};

std::string scoreBody(std::int64_t score, const std::string& report) {
  return json{{"score", score}, {"report", report}}.dump();
}

// Every answered report sent again: the same answer means it is in the database (a lost report
// would be taken afresh, and answer kept:false or another rank once a later one is in). Returns
// how many answered differently.
int lostReports(std::vector<Device>& devices, unsigned short port,
                const std::vector<Answered>& answered) {
  int lost = 0;
  for (const Answered& a : answered) {
    const auto again = devices[a.device].send(port, "POST", kScores, scoreBody(a.score, a.report));
    if (!again || again->status != 200 || json::parse(again->body)["best"] < a.score ||
        (json::parse(a.body)["kept"] == true && again->body != a.body)) {
      ++lost;
      ADD_FAILURE() << "report " << a.report << " answered " << a.body << " before, now "
                    << (again ? again->body : "nothing");
    }
  }
  return lost;
}

// The URL of a fresh database: a SQLite file in `folder`, or a new database on the fixture's
// PostgreSQL.
std::string freshDatabase(const std::string& kind, const fs::path& folder) {
  if (kind == "sqlite") return (folder / "server.db").string();
  return PostgresCluster::shared().createDatabase();
}

TEST(ServerProgram, RefusesToStartWithOneLineSayingWhy) {
  const TempFolder scratch;  // before the servers that write into it, so they go first
  const fs::path& folder = scratch.path;
  const fs::path notADatabase = folder / "notes.db";
  std::ofstream(notADatabase) << "my notes, not a database\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  } cases[] = {
      {{"--listen", "0.0.0.0:0"}, 1, "--public"},
      {{"--listen", "[::]:0"}, 1, "--public"},
      {{"--listen", "localhost:8750"}, 2, "localhost"},
      {{"--listen", "127.0.0.1:99999"}, 2, "99999"},
      {{"--config", (folder / "missing.json").string()}, 1, "missing.json"},
      {{"--db", notADatabase.string()}, 1, notADatabase.string()},
      {{"--db", "postgresql://ana:hunter2@127.0.0.1:1/wordslice?connect_timeout=2"},
       1,
       "PostgreSQL"},
      {{"--threads", "0"}, 2, "threads"},
  };
  for (const auto& c : cases) {
    const auto [status, errors] = ServerProcess::runToEnd(folder.string(), c.arguments);
    EXPECT_EQ(status, c.status) << c.arguments[1] << ": " << errors;
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    EXPECT_EQ(errors.find("hunter2"), std::string::npos) << errors;  // never a password
  }
  std::ifstream in(notADatabase);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my notes, not a database\n");
}

TEST(ServerProgram, HostileRequestsGetTheir4xxAndTheServerKeepsServing) {
  const TempFolder scratch;  // before the servers that write into it, so they go first
  const fs::path& folder = scratch.path;
  ServerProcess server(folder.string(),
                       {"--db", (folder / "s.db").string(), "--read-timeout", "1"});
  Device device;
  ASSERT_TRUE(device.signIn(server.port(), "ana"));
  const std::string auth = "Authorization: Bearer " + device.token() + "\r\n";
  const auto post = [&](const std::string& target, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\nHost: t\r\n" + auth +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  std::string manyHeaders = "GET /healthz HTTP/1.1\r\nHost: t\r\n";
  for (int i = 0; i < 10'000; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
  manyHeaders += "\r\n";
  const std::string valid = reportId(1);
  const struct {
    const char* what;
    std::string bytes;
    int status;
    const char* route;  // for the OpenAPI check; null for the HTTP layer's own refusals
  } cases[] = {
      {"broken JSON", post(kScores, "{\"score\": 1,"), 400, "/v1/leaderboards/{id}/scores"},
      {"deep JSON", post(kScores, std::string(5000, '[') + std::string(5000, ']')), 400,
       "/v1/leaderboards/{id}/scores"},
      {"a huge number", post(kScores, R"({"score": 1e999, "report": ")" + valid + "\"}"), 400,
       "/v1/leaderboards/{id}/scores"},
      {"past 64 bits",
       post(kScores, R"({"score": 123456789012345678901234567890, "report": ")" + valid + "\"}"),
       400, "/v1/leaderboards/{id}/scores"},
      {"negative", post(kScores, R"({"score": -10, "report": ")" + valid + "\"}"), 400,
       "/v1/leaderboards/{id}/scores"},
      {"a text for a number", post(kScores, R"({"score": "10", "report": ")" + valid + "\"}"), 400,
       "/v1/leaderboards/{id}/scores"},
      {"an array for a report", post(kScores, R"({"score": 10, "report": [1]})"), 400,
       "/v1/leaderboards/{id}/scores"},
      {"a name of bad UTF-8",
       "PUT /v1/me/name HTTP/1.1\r\nHost: t\r\n" + auth +
           "Content-Length: 14\r\n\r\n{\"name\": \"\xC3\x28\"}",
       400, "/v1/me/name"},
      {"a name with a right-to-left override",
       "PUT /v1/me/name HTTP/1.1\r\nHost: t\r\n" + auth +
           "Content-Length: 22\r\n\r\n{\"name\": \"\\u202Eevil\"}",
       400, "/v1/me/name"},
      {"a 1 MB body", post(kScores, std::string(1 << 20, ' ')), 413, nullptr},
      {"10,000 headers", manyHeaders, 413, nullptr},
      {"not HTTP", "HELLO\r\n\r\n", 400, nullptr},
      {"a slow client", "POST " + kScores + " HTTP/1.1\r\nHost: t\r\nContent-Length: 100\r\n\r\n{",
       408, nullptr},
      {"an unknown board", post("/v1/leaderboards/nope/top", ""), 405, nullptr},
  };
  for (const auto& c : cases) {
    HttpClient client("127.0.0.1", server.port(), std::chrono::milliseconds(5000));
    client.sendRaw(c.bytes);
    const std::optional<HttpResponse> answer = client.readResponse();
    ASSERT_TRUE(answer.has_value()) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
    const json body = json::parse(answer->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains("error") && body.contains("message"))
        << c.what << ": " << answer->body;
    if (c.route)
      for (const std::string& problem :
           OpenApi::shipped().check(c.route == std::string("/v1/me/name") ? "PUT" : "POST", c.route,
                                    answer->status, answer->header("Content-Type"), answer->body))
        ADD_FAILURE() << c.what << ": " << problem;
    HttpClient after("127.0.0.1", server.port());
    const auto health = after.request("GET", "/healthz");
    ASSERT_TRUE(health.has_value()) << "after " << c.what;
    EXPECT_EQ(health->status, 200) << "after " << c.what;
  }
  // SQL in a name is a name like another, given back as sent.
  const std::string sql = "x'); DROP TABLE players";
  ASSERT_EQ(device.send(server.port(), "PUT", "/v1/me/name", json{{"name", sql}}.dump())->status,
            200);
  EXPECT_EQ(json::parse(device.send(server.port(), "GET", "/v1/me")->body)["name"], sql);
  EXPECT_EQ(server.terminate(), 0);
}

TEST(ServerProgram, AnswersOverTheWireAreWhatTheOpenApiFileSays) {
  const TempFolder scratch;  // before the servers that write into it, so they go first
  const fs::path& folder = scratch.path;
  ServerProcess server(folder.string(), {"--db", (folder / "s.db").string()});
  Device device;
  ASSERT_TRUE(device.signIn(server.port(), "ana"));
  const std::string achievement(game::settings::kAchievementIds[0]);
  const struct {
    const char* method;
    std::string target, route, body;
  } calls[] = {
      {"GET", "/healthz", "/healthz", ""},
      {"GET", "/v1/me", "/v1/me", ""},
      {"PUT", "/v1/me/name", "/v1/me/name", R"({"name": "Ana"})"},
      {"POST", kScores, "/v1/leaderboards/{id}/scores", scoreBody(120, reportId(1))},
      {"GET", "/v1/leaderboards/" + kBoard + "/top?limit=5", "/v1/leaderboards/{id}/top", ""},
      {"GET", "/v1/leaderboards/" + kBoard + "/around-me?radius=3",
       "/v1/leaderboards/{id}/around-me", ""},
      {"POST", "/v1/achievements/" + achievement + "/progress", "/v1/achievements/{id}/progress",
       R"({"progress": 100, "report": ")" + reportId(2) + "\"}"},
      {"GET", "/v1/me/achievements", "/v1/me/achievements", ""},
      {"GET", "/v1/leaderboards/nope/top", "/v1/leaderboards/{id}/top", ""},
      {"POST", kScores, "/v1/leaderboards/{id}/scores", scoreBody(121, reportId(1))},  // 409
      {"GET", "/metrics", "/metrics", ""},
  };
  for (const auto& c : calls) {
    const auto answer = device.send(server.port(), c.method, c.target, c.body);
    ASSERT_TRUE(answer.has_value()) << c.target;
    for (const std::string& problem : OpenApi::shipped().check(
             c.method, c.route, answer->status, answer->header("Content-Type"), answer->body))
      ADD_FAILURE() << problem;
  }
}

class KilledServer : public ::testing::TestWithParam<std::string> {};

// 1,000 score reports from eight players on four threads; the server is killed (SIGKILL) three
// times at random moments under that load and started again on the same database. After each
// restart every report it had answered is asked again and must answer the same.
TEST_P(KilledServer, LosesNoAnsweredReport) {
  const TempFolder scratch;  // before the servers that write into it, so they go first
  const fs::path& folder = scratch.path;
  const std::string database = freshDatabase(GetParam(), folder);
  const std::vector<std::string> arguments = {"--db", database, "--config",
                                              unlimitedConfig(folder)};
  auto server = std::make_unique<ServerProcess>(folder.string(), arguments);
  std::vector<Device> devices(8);
  for (std::size_t i = 0; i < devices.size(); ++i)
    ASSERT_TRUE(devices[i].signIn(server->port(), "p" + std::to_string(i)));

  constexpr int kReports = 1000, kKills = 3;
  std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()) +
                      1u);
  std::vector<Answered> answered;
  std::mutex mutex;
  std::atomic<int> sent{0};
  int kills = 0, lost = 0;
  std::vector<std::int64_t> nextScore(devices.size(), 10);
  while (sent < kReports) {
    // This round's load stops at a random count of answers, or at the end.
    const int killAt = kills < kKills ? static_cast<int>(answered.size()) +
                                            std::uniform_int_distribution<int>(50, 250)(random)
                                      : kReports + 1;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (std::size_t t = 0; t < 4; ++t)
      clients.emplace_back([&, t] {
        for (std::size_t k = 0; !stop; k = 1 - k) {
          const std::size_t d = 2 * t + k;
          const int n = sent.fetch_add(1);
          if (n >= kReports) break;
          const std::int64_t score = nextScore[d];
          nextScore[d] += 10;
          const std::string report = reportId(static_cast<std::uint64_t>(n) + 1);
          const auto answer =
              devices[d].send(server->port(), "POST", kScores, scoreBody(score, report));
          if (!answer) break;  // killed under it: not answered, may or may not be kept
          ASSERT_EQ(answer->status, 200) << answer->body;
          const std::lock_guard lock(mutex);
          answered.push_back({d, report, score, answer->body});
        }
      });
    while (true) {
      {
        const std::lock_guard lock(mutex);
        if (static_cast<int>(answered.size()) >= killAt) break;
      }
      if (sent >= kReports) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (kills < kKills && sent < kReports) {
      server->kill();
      ++kills;
    }
    stop = true;
    for (std::thread& c : clients) c.join();
    server = std::make_unique<ServerProcess>(folder.string(), arguments);
    lost += lostReports(devices, server->port(), answered);
  }
  EXPECT_EQ(kills, kKills);
  EXPECT_EQ(lost, 0);
  RecordProperty("kills", kills);
  RecordProperty("answered", static_cast<int>(answered.size()));
  std::cout << GetParam() << ": " << kills << " kills, " << answered.size()
            << " answered reports checked after each restart, " << lost << " lost\n";
  EXPECT_EQ(server->terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, KilledServer, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

// PostgreSQL stopped under load: 503 with Retry-After while it is down, /healthz up, and the
// same server back to 200 by itself once it is started again, having lost nothing it answered.
TEST(ServerOnPostgres, DatabaseStoppedUnderLoadIs503ThenBackByItself) {
  const TempFolder scratch;  // before the servers that write into it, so they go first
  const fs::path& folder = scratch.path;
  const auto cluster = PostgresCluster::makePrivate();
  ServerProcess server(folder.string(),
                       {"--db", cluster->url(), "--config", unlimitedConfig(folder)});
  std::vector<Device> devices(4);
  for (std::size_t i = 0; i < devices.size(); ++i)
    ASSERT_TRUE(devices[i].signIn(server.port(), "p" + std::to_string(i)));

  std::vector<Answered> answered;
  std::mutex mutex;
  std::atomic<bool> stop{false};
  std::atomic<int> unavailable{0}, okAfterRestart{0}, otherStatus{0};
  std::atomic<bool> restarted{false};
  std::vector<std::thread> clients;
  for (std::size_t d = 0; d < devices.size(); ++d)
    clients.emplace_back([&, d] {
      for (std::uint64_t n = 0; !stop; ++n) {
        const std::string report = reportId(d * 1'000'000 + n);
        const std::int64_t score = static_cast<std::int64_t>(n) * 10;
        const auto answer =
            devices[d].send(server.port(), "POST", kScores, scoreBody(score, report));
        if (!answer) continue;
        if (answer->status == 503) {
          EXPECT_FALSE(answer->header("Retry-After").empty());
          ++unavailable;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (answer->status == 200) {
          if (restarted) ++okAfterRestart;
          const std::lock_guard lock(mutex);
          answered.push_back({d, report, score, answer->body});
        } else {
          ++otherStatus;
          ADD_FAILURE() << answer->status << " " << answer->body;
        }
      }
    });
  const auto waitUntil = [](const auto& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
  };
  EXPECT_TRUE(waitUntil(
      [&] {
        const std::lock_guard l(mutex);
        return answered.size() >= 100;
      },
      std::chrono::seconds(30)));
  cluster->stop();
  EXPECT_TRUE(waitUntil([&] { return unavailable > 10; }, std::chrono::seconds(30)));
  HttpClient health("127.0.0.1", server.port());
  EXPECT_EQ(health.request("GET", "/healthz")->status, 200);
  cluster->start();
  restarted = true;
  EXPECT_TRUE(waitUntil([&] { return okAfterRestart > 50; }, std::chrono::seconds(60)));
  stop = true;
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(otherStatus, 0);
  EXPECT_EQ(lostReports(devices, server.port(), answered), 0);
  std::cout << "PostgreSQL stopped under load: " << unavailable << " answers 503, "
            << answered.size() << " answered reports all kept\n";
  EXPECT_EQ(server.terminate(), 0);
}

// Two servers on one PostgreSQL, reports spread over both at once: both give every player the
// same rank, and it is the rank a plain sort of the board gives.
TEST(ServerOnPostgres, TwoServersAgreeOnEveryRank) {
  const TempFolder scratch;  // before the servers that write into it, so they go first
  const fs::path& folder = scratch.path;
  const std::string database = PostgresCluster::shared().createDatabase();
  fs::create_directories(folder / "a");
  fs::create_directories(folder / "b");
  const std::string config = unlimitedConfig(folder);
  ServerProcess a((folder / "a").string(), {"--db", database, "--config", config});
  ServerProcess b((folder / "b").string(), {"--db", database, "--config", config});
  const unsigned short ports[] = {a.port(), b.port()};
  constexpr int kPlayers = 24;
  std::vector<Device> devices(kPlayers);
  for (int i = 0; i < kPlayers; ++i)
    ASSERT_TRUE(devices[static_cast<std::size_t>(i)].signIn(ports[i % 2], "p" + std::to_string(i)));
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t)
    clients.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t) + 5);
      for (int round = 0; round < 10; ++round)
        for (int i = t; i < kPlayers; i += 4) {
          // Few distinct scores, so many ties, reached in an order only the database knows.
          const std::int64_t score = std::uniform_int_distribution<int>(1, 6)(random) * 100;
          const auto answer = devices[static_cast<std::size_t>(i)].send(
              ports[(round + i) % 2], "POST", kScores,
              scoreBody(score, reportId(static_cast<std::uint64_t>(round * 1000 + i))));
          ASSERT_TRUE(answer && answer->status == 200);
        }
    });
  for (std::thread& c : clients) c.join();

  HttpClient reader("127.0.0.1", a.port());
  const json top =
      json::parse(reader.request("GET", "/v1/leaderboards/" + kBoard + "/top?limit=100")->body);
  ASSERT_EQ(top["total"], kPlayers);
  std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> sorted;  // -score, at, player
  for (const json& row : top["rows"])
    sorted.emplace_back(-row["score"].get<std::int64_t>(), row["at"], row["player"]);
  std::sort(sorted.begin(), sorted.end());
  std::map<std::int64_t, std::int64_t> expected;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    expected[std::get<2>(sorted[i])] = static_cast<std::int64_t>(i) + 1;
  for (Device& d : devices)
    for (const unsigned short port : ports) {
      const auto around = d.send(port, "GET", "/v1/leaderboards/" + kBoard + "/around-me?radius=0");
      ASSERT_TRUE(around.has_value());
      const json rows = json::parse(around->body)["rows"];
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0]["rank"], expected[d.player()]) << "player " << d.player() << " on " << port;
    }
}

// SIGTERM under load: the requests under way are answered, the program exits 0, and what it
// answered is there when it starts again.
TEST(ServerProgram, SigtermUnderLoadExitsZeroWithEveryAnswerKept) {
  const TempFolder scratch;  // before the servers that write into it, so they go first
  const fs::path& folder = scratch.path;
  const std::vector<std::string> arguments = {"--db", (folder / "s.db").string(), "--config",
                                              unlimitedConfig(folder)};
  auto server = std::make_unique<ServerProcess>(folder.string(), arguments);
  std::vector<Device> devices(4);
  for (std::size_t i = 0; i < devices.size(); ++i)
    ASSERT_TRUE(devices[i].signIn(server->port(), "p" + std::to_string(i)));
  std::vector<Answered> answered;
  std::mutex mutex;
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (std::size_t d = 0; d < devices.size(); ++d)
    clients.emplace_back([&, d] {
      for (std::uint64_t n = 0; !stop; ++n) {
        const std::string report = reportId(d * 1'000'000 + n);
        const auto answer = devices[d].send(server->port(), "POST", kScores,
                                            scoreBody(static_cast<std::int64_t>(n), report));
        if (!answer) break;  // the server has gone
        EXPECT_EQ(answer->status, 200);
        const std::lock_guard lock(mutex);
        answered.push_back({d, report, static_cast<std::int64_t>(n), answer->body});
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(server->terminate(), 0) << server->errors();
  stop = true;
  for (std::thread& c : clients) c.join();
  EXPECT_GT(answered.size(), 10u);
  server = std::make_unique<ServerProcess>(folder.string(), arguments);
  EXPECT_EQ(lostReports(devices, server->port(), answered), 0);
}

}  // namespace
}  // namespace server::testing
