#include "engine/platform/online_game_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/base64.h"
#include "engine/platform/recovery_code.h"

namespace engine {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr const char* kServer = "http://127.0.0.1:8750";
constexpr const char* kBoard = "CgkIboard";

// A server inside the test: every request is answered by `answer`, or waits for the test to
// answer it when `answer` is unset; answers reach the client at its next poll().
class ScriptedHttp : public HttpClient {
 public:
  std::function<HttpResponse(const HttpRequest&)> answer;
  std::vector<HttpRequest> requests;  // every one sent, in order
  std::vector<std::pair<HttpRequest, Done>> waiting;

  void send(HttpRequest request, Done done) override {
    requests.push_back(request);
    if (answer)
      ready_.emplace_back(std::move(done), answer(request));
    else
      waiting.emplace_back(std::move(request), std::move(done));
  }
  void poll() override {
    auto ready = std::move(ready_);
    ready_.clear();
    for (auto& [done, response] : ready) done(response);
  }
  // Answers the oldest request still waiting.
  void reply(HttpResponse response) {
    ASSERT_FALSE(waiting.empty());
    ready_.emplace_back(std::move(waiting.front().second), std::move(response));
    waiting.erase(waiting.begin());
  }
  // The requests sent to `path` (the address without the server), in order.
  std::vector<HttpRequest> to(const std::string& path) const {
    std::vector<HttpRequest> out;
    for (const HttpRequest& r : requests)
      if (r.url == kServer + path) out.push_back(r);
    return out;
  }

 private:
  std::vector<std::pair<Done, HttpResponse>> ready_;
};

// Signs with a made-up key: the server here checks nothing.
class PlainSigner : public DeviceSigner {
 public:
  DeviceSeed newSeed() override {
    DeviceSeed seed{};
    seed.fill(static_cast<std::uint8_t>(++made_));
    return seed;
  }
  void sign(const DeviceSeed& seed, std::string, Done done) override {
    done(Signed{std::string(seed.begin(), seed.end()), std::string(64, 's')});
  }

 private:
  int made_ = 0;
};

HttpResponse ok(json body) {
  return {200, body.dump(), 0, ""};
}

// The game services' server as far as these tests need one: sessions for anyone, reports
// answered, boards from `rows`, runs numbered as they come and told as `runStatus`, the
// player's progress as `progress` (a first one PUT takes its values); `up` false answers
// nothing (status 0).
struct FakeServer {
  bool up = true;
  int sessions = 0;
  std::vector<std::string> reports;  // report ids in the order they arrived
  json rows = json::array();
  std::map<std::string, int> runs;  // the number given to each run's report id
  std::vector<std::string> runBodies;
  int runAnswer = 202;  // what a new run is answered
  std::string runStatus = "queued";
  std::string runReason;
  json progress{
      {"revision", 0}, {"digest", "empty"}, {"values", json::object()}, {"baseline", false}};

  HttpResponse operator()(const HttpRequest& r) {
    if (!up) return {0, "", 0, "Couldn't connect to server"};
    const std::string path = r.url.substr(std::string(kServer).size());
    if (path == "/v1/challenges") return ok({{"challenge", "AAAA"}, {"expires_in", 60}});
    if (path == "/v1/sessions") {
      ++sessions;
      return ok({{"token", "T" + std::to_string(sessions)},
                 {"player", 7},
                 {"name", json::parse(r.body).value("name", "kept")},
                 {"expires_in", 86400}});
    }
    if (path == "/v1/runs") {
      const json body = json::parse(r.body);
      runBodies.push_back(body["run"]);
      if (runAnswer != 202)
        return {runAnswer, R"({"error":"run_too_large","message":"Too long a run."})", 0, ""};
      // The same report again is the same run.
      const auto [at, added] = runs.emplace(body["report"], static_cast<int>(runs.size()) + 1);
      return {202, json{{"run", at->second}, {"status", "queued"}}.dump(), 0, ""};
    }
    if (path.starts_with("/v1/runs/"))
      return ok({{"run", std::stoi(path.substr(9))},
                 {"status", runStatus},
                 {"reason", runReason.empty() ? json() : json(runReason)},
                 {"score", 0},
                 {"digest", progress["digest"]}});
    if (path == "/v1/me/progress" && r.method == "GET") return ok(progress);
    if (path == "/v1/me/progress" && r.method == "PUT") {
      if (progress["revision"] != 0)
        return {409, R"({"error":"progress_exists","message":"There is progress."})", 0, ""};
      progress = {{"revision", 1},
                  {"digest", "baseline"},
                  {"values", json::parse(r.body)["values"]},
                  {"baseline", true}};
      return ok(progress);
    }
    if (path.ends_with("/scores") || path.ends_with("/progress")) {
      reports.push_back(json::parse(r.body)["report"]);
      return ok({{"best", 1}, {"rank", 1}, {"kept", true}});
    }
    if (path.find("/top") != std::string::npos)
      return ok({{"leaderboard", kBoard}, {"total", rows.size()}, {"rows", rows}});
    if (path.find("/around-me") != std::string::npos) return ok({{"rows", json::array()}});
    if (path == "/v1/me/achievements")
      return ok({{"achievements",
                  {{{"id", "first"}, {"unlocked", true}, {"at", "2026-12-25T10:00:00.000Z"}}}}});
    return {404, R"({"error":"not_found","message":"Nothing here."})", 0, ""};
  }
};

class OnlineGameServicesTest : public testing::Test {
 protected:
  OnlineGameServicesTest() {
    http_.answer = [this](const HttpRequest& r) { return server_(r); };
  }

  OnlineGameServices& make(std::string server = kServer) {
    OnlineGameServices::Options options;
    options.local.player = "ana";
    options.local.leaderboards.push_back({kBoard, "LEADERBOARD"});
    options.local.achievements.push_back({"first", "Fifty", "Reach a score of 50"});
    options.local.clock = [] { return std::int64_t{1767000000}; };
    options.server = std::move(server);
    options.firstRetrySeconds = 1;
    options.lastRetrySeconds = 8;
    options.runPollSeconds = 1;
    options.runPolls = 5;
    services_.emplace(queue_, log_, records_, *online_, http_, signer_, std::move(options));
    return *services_;
  }
  // A frame of `seconds`: the client's tick, then the callbacks it posted.
  void frame(double seconds = 0.1) {
    services_->tick(seconds);
    queue_.drain([](const std::function<void()>& call) { call(); });
  }
  // The host's hold on the store's values: their digest is `localDigest_`, and what the
  // services hand over is kept in `adopted_`.
  void giveProgressAccess() {
    services_->setProgressAccess(
        {[this] { return localDigest_; },
         [this](StoreValues values, std::string notice) {
           adopted_.emplace_back(std::move(values), std::move(notice));
         },
         [this](std::function<void(StoreValues)> take) { take(localValues_); }});
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  std::optional<bool> signIn() {
    std::optional<bool> outcome;
    services_->signIn([&](bool signedIn) { outcome = signedIn; });
    frame();
    frame();
    return outcome;
  }

  MainQueue queue_;
  Log log_;
  ServiceRecords records_;
  std::unique_ptr<OnlineRecords> online_ = std::make_unique<OnlineRecords>();
  ScriptedHttp http_;
  PlainSigner signer_;
  FakeServer server_;
  std::optional<OnlineGameServices> services_;
  std::string localDigest_ = "local";
  StoreValues localValues_;
  std::vector<std::pair<StoreValues, std::string>> adopted_;
};

TEST_F(OnlineGameServicesTest, SignInCompletesThroughTheQueueOnceForEveryCaller) {
  auto& services = make();
  int calls = 0;
  services.signIn([&](bool signedIn) { calls += signedIn ? 1 : 100; });
  services.signIn([&](bool signedIn) { calls += signedIn ? 1 : 100; });
  EXPECT_EQ(calls, 0);  // never inside the call
  frame();              // the challenge
  frame();              // the session
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(http_.to("/v1/sessions").size(), 1u);  // one sign-in serves both
  EXPECT_EQ(json::parse(http_.to("/v1/sessions")[0].body)["name"], "ana");
  EXPECT_TRUE(services.isSignedIn());
  EXPECT_EQ(services.status(), "Signed in as ana");
}

TEST_F(OnlineGameServicesTest, OutOfReachOnlyADeviceThatSignedInBeforeIsSignedIn) {
  auto& services = make();
  server_.up = false;
  EXPECT_EQ(signIn(), false);  // a first sign-in needs the server

  server_.up = true;
  EXPECT_EQ(signIn(), true);
  server_.up = false;
  EXPECT_EQ(signIn(), true);
  EXPECT_EQ(services.status(), "Offline - signed in as ana");
  // A new run on the same records starts signed in, as a phone that kept its sign-in.
  EXPECT_TRUE(make().isSignedIn());

  // A server that answers no is not out of reach: the kept session does not sign in.
  http_.answer = [](const HttpRequest&) {
    return HttpResponse{401, R"({"error":"bad_signature","message":"No."})", 0, ""};
  };
  EXPECT_EQ(signIn(), false);
  EXPECT_THAT(log_.lines().back(), HasSubstr("No. (401)"));
  // After signing out, the kept session is gone too.
  services_->signOut();
  server_.up = false;
  http_.answer = [this](const HttpRequest& r) { return server_(r); };
  EXPECT_EQ(signIn(), false);
}

TEST_F(OnlineGameServicesTest, ReportsGoInOrderWithBackoffAndLeaveTheQueueOnlyWhenAnswered) {
  auto& services = make();
  ASSERT_EQ(signIn(), true);
  http_.answer = nullptr;  // the test answers each request itself from here
  services.reportScore(50, kBoard, nullptr);
  services.reportProgress("first", 100.0, nullptr);
  ASSERT_EQ(online_->queued().size(), 2u);
  const std::string firstId = online_->queued()[0].id;

  // Every try fails: one at a time, and the waits between tries double from one second up to
  // the last (8 s).
  std::vector<double> sentAt;
  double clock = 0;
  for (int i = 0; i < 400; ++i) {
    const std::size_t before = http_.requests.size();
    frame();
    clock += 0.1;
    if (http_.requests.size() > before) sentAt.push_back(clock);
    ASSERT_LE(http_.waiting.size(), 1u);
    if (http_.waiting.empty()) continue;
    EXPECT_EQ(http_.waiting[0].first.url,
              std::string(kServer) + "/v1/leaderboards/" + kBoard + "/scores");
    EXPECT_EQ(http_.waiting[0].first.bearer, "T1");
    http_.reply(i == 0 ? HttpResponse{0, "", 0, "timed out"} : HttpResponse{503, "", 0, ""});
  }
  ASSERT_GE(sentAt.size(), 7u);
  const double waits[] = {1, 2, 4, 8, 8, 8};
  for (std::size_t i = 0; i < std::size(waits); ++i) {
    // The wait starts when the failure is taken in, a frame after it was sent.
    EXPECT_NEAR(sentAt[i + 1] - sentAt[i], waits[i] + 0.15, 0.16) << "wait " << i;
  }
  EXPECT_EQ(online_->queued().size(), 2u);

  // A session that ended on the server: signed in again, the same report sent again.
  for (int i = 0; i < 100 && http_.waiting.empty(); ++i) frame();
  ASSERT_EQ(http_.waiting.size(), 1u);
  http_.reply({401, R"({"error":"unauthorized","message":"Sign in."})", 0, ""});
  http_.answer = [this](const HttpRequest& r) { return server_(r); };
  for (int i = 0; i < 100 && server_.reports.size() < 2; ++i) frame();
  ASSERT_EQ(server_.reports.size(), 2u);
  EXPECT_EQ(server_.reports[0], firstId);
  EXPECT_EQ(http_.requests.back().bearer, "T2");
  frame();  // the last answer taken in
  EXPECT_TRUE(online_->queued().empty());

  // A report the server refuses outright is answered: it leaves the queue, and says why.
  http_.answer = [](const HttpRequest& r) {
    return r.url.ends_with("/scores")
               ? HttpResponse{400, R"({"error":"bad_score","message":"Not a score."})", 0, ""}
               : HttpResponse{200, "{}", 0, ""};
  };
  services.reportScore(60, kBoard, nullptr);
  services.reportProgress("first", 100.0, nullptr);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(online_->queued().empty());
  EXPECT_THAT(log_.lines().back(), HasSubstr("refused a report: Not a score. (400)"));
}

TEST_F(OnlineGameServicesTest, RetryAfterIsHonoured) {
  auto& services = make();
  ASSERT_EQ(signIn(), true);
  http_.answer = nullptr;
  services.reportScore(50, kBoard, nullptr);
  frame();
  http_.reply({429, R"({"error":"rate_limited","message":"Slow down."})", 5, ""});
  std::size_t tries = http_.requests.size();
  for (int i = 0; i < 49; ++i) frame();  // 4.9 s
  EXPECT_EQ(http_.requests.size(), tries);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(http_.requests.size(), tries + 1);
}

TEST_F(OnlineGameServicesTest, ScreensShowLoadingThenTheServersRowsThenTheLastCopyOffline) {
  auto& services = make();
  ASSERT_EQ(signIn(), true);
  server_.rows = json::array({{{"rank", 1},
                               {"player", 3},
                               {"name", "ben"},
                               {"score", 1746300},
                               {"at", "2026-12-24T09:00:00.000Z"}},
                              {{"rank", 2},
                               {"player", 7},
                               {"name", "ana"},
                               {"score", 120},
                               {"at", "2026-12-25T09:00:00.000Z"}}});
  http_.answer = nullptr;
  services.showLeaderboard(kBoard);
  EXPECT_EQ(services.screenLines().at(1), "Loading...");  // never a frozen screen
  // Big numbers read with their digits grouped, as on the game's own screens.
  http_.reply(ok({{"total", 12480}, {"rows", server_.rows}}));
  frame();
  http_.reply(ok({{"rows", json::array()}}));
  frame();
  EXPECT_EQ(
      services.screenLines(),
      (std::vector<std::string>{"LEADERBOARD", "Signed in as ana - 12,480 players",
                                "1. ben 1,746,300 2026-12-24", "2. ana 120 2026-12-25 (you)"}));
  services.closeScreen();

  // Out of reach: the copy fetched last, and when it was fetched.
  services.showLeaderboard(kBoard);
  EXPECT_THAT(services.screenLines().at(1),
              MatchesRegex("Loading\\.\\.\\. \\(last updated [0-9][0-9]:[0-9][0-9]\\)"));
  http_.reply({0, "", 0, "Couldn't connect to server"});
  frame();
  const auto offline = services.screenLines();
  EXPECT_THAT(offline.at(1), MatchesRegex("Offline - last updated [0-9][0-9]:[0-9][0-9]"));
  EXPECT_EQ(offline.at(3), "2. ana 120 2026-12-25 (you)");

  // No copy at all: this device's own rows.
  records_.reportScore("another", "ana", 45, 1767000000);
  services.showLeaderboard("another");
  http_.reply({0, "", 0, "Couldn't connect to server"});
  frame();
  EXPECT_EQ(services.screenLines().at(1), "Offline - this device's own records");
  EXPECT_THAT(services.screenLines().at(2), HasSubstr("1. ana 45"));

  http_.answer = [this](const HttpRequest& r) { return server_(r); };
  services.showAchievements();
  frame();
  EXPECT_EQ(services.screenLines().at(2), "Fifty: Reach a score of 50: unlocked 2026-12-25");
  // The close button and the back key close the server's screens as they do the local ones.
  EXPECT_TRUE(services.pressOverlay({270, 900}, {540, 960}));
  EXPECT_TRUE(services.screenShowing());
  const ScreenRect close = ServicesScreen::closeButton({540, 960});
  services.pressOverlay({close.x + 1, close.y + 1}, {540, 960});
  EXPECT_FALSE(services.screenShowing());
}

TEST_F(OnlineGameServicesTest, WithNoServerTheyAreTheLocalProfileAndSendNothing) {
  auto& services = make("");
  EXPECT_FALSE(services.online());
  EXPECT_EQ(services.status(), "Local profile on this device");
  EXPECT_EQ(signIn(), true);
  services.reportScore(70, kBoard, nullptr);
  frame();
  EXPECT_TRUE(http_.requests.empty());
  EXPECT_TRUE(online_->queued().empty());
  EXPECT_EQ(records_.scores(kBoard).at(0).score, 70);

  // The settings screen's server: kept in the records, and signed in to at once.
  EXPECT_TRUE(services.setServer("HTTP://127.0.0.1:8750/").ok);
  EXPECT_EQ(services.server(), kServer);
  frame();
  frame();
  EXPECT_TRUE(services.isSignedIn());
  EXPECT_EQ(online_->value("server"), kServer);
  EXPECT_TRUE(services.setServer("  ").ok);
  EXPECT_FALSE(services.online());

  const auto refused = services.setServer("ftp://example");
  EXPECT_FALSE(refused.ok);
  EXPECT_THAT(refused.message, HasSubstr("\"ftp://example\" is not a server address"));
  make(kServer);
  EXPECT_FALSE(services_->setServer("http://other:1").ok);  // the command line's holds
}

// A run's bytes as the host encodes them: binary, with zero bytes and high bytes.
const std::string kRunBytes = std::string("WSRUN\x01\x00\xff\x80", 9) + "frames";

TEST_F(OnlineGameServicesTest, ARunIsQueuedKeptAcrossARestartAndSentOnce) {
  make();
  ASSERT_EQ(signIn(), true);
  http_.answer = nullptr;  // the first try gets no answer
  services_->reportRun({kRunBytes, "aaaa", "bbbb"});
  ASSERT_EQ(online_->queued().size(), 1u);
  const OnlineRecords::Report queued = online_->queued()[0];
  EXPECT_EQ(queued.path, "/v1/runs");
  const json body = json::parse(queued.body);
  EXPECT_EQ(decodeBase64(body["run"].get<std::string>()), kRunBytes);
  EXPECT_EQ(body["report"], queued.id);
  frame();
  ASSERT_EQ(http_.waiting.size(), 1u);
  EXPECT_EQ(http_.waiting[0].first.method, "POST");
  EXPECT_EQ(http_.waiting[0].first.bearer, "T1");

  // The game ends before an answer came; the records as they were saved come back.
  const std::string saved = online_->toJson();
  services_.reset();
  http_.waiting.clear();
  online_ = std::make_unique<OnlineRecords>();
  ASSERT_TRUE(online_->restoreJson(saved));
  http_.answer = [this](const HttpRequest& r) { return server_(r); };
  make();
  frames(3);
  EXPECT_TRUE(online_->queued().empty());
  // The run went again under the same report: the server counts it once.
  ASSERT_EQ(http_.to("/v1/runs").size(), 2u);
  EXPECT_EQ(json::parse(http_.to("/v1/runs")[1].body)["report"], queued.id);
  EXPECT_EQ(server_.runs.size(), 1u);
  frames(20);
  EXPECT_EQ(http_.to("/v1/runs").size(), 2u);                           // and no more once answered
  EXPECT_EQ(online_->value("run digests " + queued.id), std::nullopt);  // nothing left behind
}

TEST_F(OnlineGameServicesTest, ARunTheServerRefusesLeavesTheQueueAndTheLogSaysWhy) {
  for (const int status : {413, 400}) {
    SCOPED_TRACE(status);
    make();
    ASSERT_EQ(signIn(), true);
    server_.runAnswer = status;
    services_->reportRun({kRunBytes, "aaaa", "bbbb"});
    services_->reportScore(40, kBoard, nullptr);  // what follows it still goes
    frames(4);
    EXPECT_TRUE(online_->queued().empty());
    EXPECT_THAT(log_.lines(), testing::Contains(HasSubstr("refused a run: Too long a run. (" +
                                                          std::to_string(status) + ")")));
    EXPECT_FALSE(services_->runOutstanding());  // nothing to ask about
  }
}

TEST_F(OnlineGameServicesTest, WithNoServerARunGoesNowhere) {
  make("");
  giveProgressAccess();
  EXPECT_EQ(signIn(), true);
  services_->reportRun({kRunBytes, "aaaa", "bbbb"});
  frames(5);
  EXPECT_TRUE(http_.requests.empty());
  EXPECT_TRUE(online_->queued().empty());
  EXPECT_TRUE(adopted_.empty());
}

// What the services do once the server has told a run's outcome.
TEST_F(OnlineGameServicesTest, ARunsOutcomeDecidesWhetherTheServersProgressIsTakenIn) {
  const json serverValues{{"BestScore", 120}, {"Wordz0", "cat"}};
  const struct Case {
    const char* name;
    const char* status;
    const char* reason;
    const char* serverDigest;
    const char* localDigest;  // when the outcome comes
    const char* notice;       // nullptr: nothing taken in
    bool progressAsked;
    const char* adoptedBefore = "";  // the digest of the server's progress taken in last
    int revision = 4;                // the server's when the outcome comes
  } cases[] = {
      {"verified", "verified", "", "bbbb", "bbbb", nullptr, true},
      {"verified, played on since", "verified", "", "bbbb", "cccc", nullptr, true},
      {"mismatch", "mismatch", "", "dddd", "bbbb",
       "Your progress was brought in line with the server's.", true},
      {"refused", "refused", "start_unknown", "dddd", "bbbb",
       "Your last game could not be checked, so your progress is the server's again.", true},
      {"mismatch, already in line", "mismatch", "", "bbbb", "bbbb", nullptr, true},
      {"another version", "waiting_version", "", "dddd", "bbbb", nullptr, false},
      // The run was played on the progress the server's replaced: that one stands.
      {"refused, begun before the last take-in", "refused", "start_unknown", "dddd", "eeee",
       nullptr, true, "dddd"},
      {"mismatch after a take-in", "mismatch", "", "dddd", "eeee",
       "Your progress was brought in line with the server's.", true, "ffff"},
      // A server with no progress of the player has nothing to take in: it gets this device's.
      {"refused, nothing there", "refused", "start_unknown", "empty", "bbbb", nullptr, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_.requests.clear();
    adopted_.clear();
    online_ = std::make_unique<OnlineRecords>();  // a device of its own
    make();
    giveProgressAccess();
    localDigest_ = "aaaa";
    server_.progress = {{"revision", 3}, {"digest", "aaaa"}, {"values", json::object()}};
    ASSERT_EQ(signIn(), true);
    frame();
    if (*c.adoptedBefore != '\0')
      online_->setValue(
          "progress adopted " + std::string(kServer) + " " + *online_->value("device key"),
          c.adoptedBefore);
    server_.runStatus = "queued";
    services_->reportRun({kRunBytes, "aaaa", "bbbb"});
    frames(3);
    ASSERT_TRUE(services_->runOutstanding());
    frames(25);  // the server is still replaying it: asked again a second later
    EXPECT_GE(http_.to("/v1/runs/" + std::to_string(server_.runs.size())).size(), 2u);
    EXPECT_TRUE(adopted_.empty());

    server_.runStatus = c.status;
    server_.runReason = c.reason;
    server_.progress = {
        {"revision", c.revision}, {"digest", c.serverDigest}, {"values", serverValues}};
    localDigest_ = c.localDigest;
    localValues_ = {{"Box", std::int32_t{80}}};
    const auto gets = [this] {
      const auto sent = http_.to("/v1/me/progress");
      return std::count_if(sent.begin(), sent.end(),
                           [](const HttpRequest& r) { return r.method == "GET"; });
    };
    const auto asked = gets();
    frames(12);
    EXPECT_FALSE(services_->runOutstanding());
    ASSERT_TRUE(services_->lastRunOutcome().has_value());
    EXPECT_EQ(services_->lastRunOutcome()->status, c.status);
    EXPECT_EQ(gets() - asked, c.progressAsked ? 1 : 0);
    if (c.notice == nullptr) {
      EXPECT_TRUE(adopted_.empty());
    } else {
      ASSERT_EQ(adopted_.size(), 1u);
      EXPECT_EQ(adopted_[0].first,
                (StoreValues{{"BestScore", std::int32_t{120}}, {"Wordz0", std::string("cat")}}));
      EXPECT_EQ(adopted_[0].second, c.notice);
    }
    const auto puts = http_.to("/v1/me/progress");
    EXPECT_EQ(std::count_if(puts.begin(), puts.end(),
                            [](const HttpRequest& r) { return r.method == "PUT"; }),
              c.revision == 0 ? 1 : 0);
    // Once the outcome is known nothing more is asked.
    const std::size_t before = http_.requests.size();
    frames(30);
    EXPECT_EQ(http_.requests.size(), before);
  }
}

TEST_F(OnlineGameServicesTest, ARunsOutcomeIsAskedForABoundedTimeAndOnlyForTheLastRunSent) {
  make();
  giveProgressAccess();
  ASSERT_EQ(signIn(), true);
  http_.answer = nullptr;
  services_->reportRun({kRunBytes, "aaaa", "bbbb"});
  services_->reportRun({kRunBytes, "bbbb", "cccc"});
  frame();
  http_.reply({202, json{{"run", 8}, {"status", "queued"}}.dump(), 0, ""});
  frames(20);  // the second run waits to go: the first's outcome is not asked meanwhile
  ASSERT_EQ(http_.waiting.size(), 1u);
  EXPECT_EQ(http_.waiting[0].first.url, std::string(kServer) + "/v1/runs");
  http_.answer = [this](const HttpRequest& r) { return server_(r); };
  http_.reply({202, json{{"run", 9}, {"status", "queued"}}.dump(), 0, ""});
  frames(100);  // ten seconds of a server that never gets to it
  EXPECT_TRUE(http_.to("/v1/runs/8").empty());
  EXPECT_EQ(http_.to("/v1/runs/9").size(), 5u);  // runPolls
  EXPECT_FALSE(services_->runOutstanding());
  EXPECT_THAT(log_.lines().back(), HasSubstr("run 9"));
  EXPECT_TRUE(adopted_.empty());
}

TEST_F(OnlineGameServicesTest, ARunStillToBeCheckedAfterARestartIsAskedAbout) {
  make();
  giveProgressAccess();
  ASSERT_EQ(signIn(), true);
  services_->reportRun({kRunBytes, "aaaa", "bbbb"});
  frames(2);
  ASSERT_TRUE(services_->runOutstanding());
  const std::string saved = online_->toJson();
  services_.reset();
  online_ = std::make_unique<OnlineRecords>();
  ASSERT_TRUE(online_->restoreJson(saved));
  server_.runStatus = "mismatch";
  server_.progress = {{"revision", 2}, {"digest", "dddd"}, {"values", {{"Coins", 3}}}};
  make();
  giveProgressAccess();
  frames(15);
  ASSERT_EQ(adopted_.size(), 1u);
  EXPECT_EQ(adopted_[0].first, (StoreValues{{"Coins", std::int32_t{3}}}));
}

// The server's progress and this device's, compared at sign-in.
TEST_F(OnlineGameServicesTest, SignInComparesTheProgressAndTakesInTheServersWhenItIsAhead) {
  const StoreValues played{{"BestScore", std::int32_t{50}}, {"Wordz0", std::string("verso")}};
  enum class Then { Nothing, Baseline, Adopt };
  const struct Case {
    const char* name;
    int revision;
    const char* serverDigest;
    bool localValues;
    int agreedBefore;  // the revision this device last agreed with
    bool runQueued;
    Then then;
  } cases[] = {
      {"the same progress", 5, "local", true, 0, false, Then::Nothing},
      {"a new player with progress here", 0, "empty", true, 0, false, Then::Baseline},
      {"a new player with nothing here", 0, "empty", false, 0, false, Then::Nothing},
      {"played elsewhere", 5, "other", true, 2, false, Then::Adopt},
      {"played elsewhere, a run still to go", 5, "other", true, 2, true, Then::Nothing},
      {"a new player, a run still to go", 0, "empty", true, 0, true, Then::Nothing},
      {"different, nothing newer", 5, "other", true, 5, false, Then::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    online_ = std::make_unique<OnlineRecords>();
    adopted_.clear();
    http_.requests.clear();
    localValues_ = c.localValues ? played : StoreValues{};
    localDigest_ = "local";
    server_.progress = {{"revision", c.revision},
                        {"digest", c.serverDigest},
                        {"values", {{"BestScore", 300}}},
                        {"baseline", false}};
    make();
    if (c.runQueued || c.agreedBefore > 0) {
      ASSERT_EQ(signIn(), true);  // this device signed in there before
      frames(2);
    }
    giveProgressAccess();
    if (c.agreedBefore > 0)
      online_->setValue(
          "progress agreed " + std::string(kServer) + " " + *online_->value("device key"),
          std::to_string(c.agreedBefore));
    if (c.runQueued) {
      server_.up = false;  // the run cannot go yet
      services_->reportRun({kRunBytes, "aaaa", "bbbb"});
      frames(2);
      server_.up = true;
      http_.requests.clear();
    }
    services_->signIn(nullptr);
    frames(6);
    const auto puts = http_.to("/v1/me/progress");
    const std::size_t putCount = static_cast<std::size_t>(std::count_if(
        puts.begin(), puts.end(), [](const HttpRequest& r) { return r.method == "PUT"; }));
    EXPECT_EQ(putCount, c.then == Then::Baseline ? 1u : 0u);
    if (c.then == Then::Baseline) {
      const json put = json::parse(std::find_if(puts.begin(), puts.end(), [](const HttpRequest& r) {
                                     return r.method == "PUT";
                                   })->body);
      EXPECT_EQ(put["values"], (json{{"BestScore", 50}, {"Wordz0", "verso"}}));
      EXPECT_EQ(put["report"].get<std::string>().size(), 36u);
      // The revision the server made of it is the one this device agrees with.
      EXPECT_EQ(online_->value("progress agreed " + std::string(kServer) + " " +
                               *online_->value("device key")),
                "1");
    }
    if (c.then == Then::Adopt) {
      ASSERT_EQ(adopted_.size(), 1u);
      EXPECT_EQ(adopted_[0].first, (StoreValues{{"BestScore", std::int32_t{300}}}));
      EXPECT_EQ(adopted_[0].second, "Your progress from the server was brought to this device.");
    } else {
      EXPECT_TRUE(adopted_.empty());
    }
    if (c.runQueued) {
      frames(30);                                  // the sender's wait after the server was away
      EXPECT_EQ(http_.to("/v1/runs").size(), 1u);  // the run went after all
      EXPECT_TRUE(adopted_.empty());
    }
  }
}

TEST_F(OnlineGameServicesTest, ARecoveryCodeBringsThatPlayersProgressToThisDevice) {
  make();
  giveProgressAccess();
  localDigest_ = "mine";
  server_.progress = {{"revision", 7}, {"digest", "mine"}, {"values", json::object()}};
  ASSERT_EQ(signIn(), true);
  frame();
  EXPECT_TRUE(adopted_.empty());

  // The other player's progress, behind another device's code.
  DeviceSeed theirs{};
  theirs.fill(200);
  server_.progress = {{"revision", 7}, {"digest", "theirs"}, {"values", {{"BestScore", 990}}}};
  ASSERT_TRUE(services_->useRecoveryCode(recoveryCodeOf(theirs)).ok);
  frames(4);
  ASSERT_EQ(adopted_.size(), 1u);
  EXPECT_EQ(adopted_[0].first, (StoreValues{{"BestScore", std::int32_t{990}}}));
}

TEST(OnlineServerAddress, IsReadAsTheServicesUseIt) {
  const struct {
    const char* given;
    const char* read;  // nullptr: refused
  } cases[] = {
      {"http://127.0.0.1:8750", "http://127.0.0.1:8750"},
      {" HTTPS://Scores.Example.org/ ", "https://scores.example.org"},
      {"http://[::1]:8750", "http://[::1]:8750"},
      {"http://host:08750", "http://host:8750"},
      {"127.0.0.1:8750", nullptr},
      {"http://", nullptr},
      {"http://host:0", nullptr},
      {"http://host:65536", nullptr},
      {"http://host:", nullptr},
      {"http://host/path", nullptr},
      {"http://user@host", nullptr},
      {"http://host name", nullptr},
      {"http://[::1", nullptr},
      {"javascript:alert(1)", nullptr},
  };
  for (const auto& c : cases) {
    const auto read = OnlineGameServices::normalisedServer(c.given);
    if (c.read == nullptr)
      EXPECT_FALSE(read.has_value()) << c.given << " read as " << *read;
    else
      EXPECT_EQ(read, c.read) << c.given;
  }
}

TEST(RecoveryCode, CarriesTheSeedAndCatchesEveryMistypedCharacter) {
  DeviceSeed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::string code = recoveryCodeOf(seed);
  EXPECT_THAT(code, MatchesRegex("([0-9A-HJKMNP-TV-Z]{4}-){13}[0-9A-HJKMNP-TV-Z]{4}"));
  EXPECT_EQ(seedOfRecoveryCode(code), seed);

  // Read as a player copies it: lower case, spaces, O for 0, I and L for 1.
  std::string copied;
  for (const char c : code)
    copied += c == '-' ? ' ' : c == '0' ? 'o' : c == '1' ? 'l' : static_cast<char>(std::tolower(c));
  EXPECT_EQ(seedOfRecoveryCode(copied), seed);

  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '-') continue;
    std::string typo = code;
    typo[i] = code[i] == 'Z' ? 'Y' : 'Z';
    EXPECT_FALSE(seedOfRecoveryCode(typo).has_value()) << "a typo at " << i;
  }
  EXPECT_FALSE(seedOfRecoveryCode(code.substr(0, code.size() - 1)).has_value());
  EXPECT_FALSE(seedOfRecoveryCode(code + "0").has_value());
  EXPECT_FALSE(seedOfRecoveryCode("").has_value());
  EXPECT_FALSE(seedOfRecoveryCode(code.substr(0, 10) + "U" + code.substr(11)).has_value());
}

}  // namespace
}  // namespace engine
