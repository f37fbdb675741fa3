// What the online services' reports cost the game: the end-of-frame commit of a new word with
// and without its score report queued in the store's file (the report then answered and taken
// off the queue, as with a server in reach), the same with a thousand reports waiting for a
// server that is away, and how long a queued report takes to arrive once the server is back.

#include <benchmark/benchmark.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bench/support.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/platform/online_game_services.h"
#include "engine/platform/sodium_signer.h"
#include "engine/platform/sqlite_online_records.h"
#include "engine/platform/sqlite_service_records.h"
#include "engine/store/sqlite_store.h"
#include "game/settings.h"

namespace {

using nlohmann::json;

const std::string kBoard(game::settings::kLeaderboardId);
constexpr const char* kServer = "http://127.0.0.1:8750";

// A server that answers at once, in the client's next poll, or not at all while it is down.
class InstantServer : public engine::HttpClient {
 public:
  bool up = true;
  void send(engine::HttpRequest request, Done done) override {
    engine::HttpResponse response;
    if (up) {
      response.status = 200;
      if (request.url.ends_with("/v1/challenges"))
        response.body =
            R"({"challenge":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=","expires_in":60})";
      else if (request.url.ends_with("/v1/sessions"))
        response.body = R"({"token":"t","player":1,"name":"ana","expires_in":86400})";
      else
        response.body = R"({"best":1,"rank":1,"kept":true})";
    }
    ready_.emplace_back(std::move(done), std::move(response));
  }
  void poll() override {
    auto ready = std::move(ready_);
    ready_.clear();
    for (auto& [done, response] : ready) done(std::move(response));
  }

 private:
  std::vector<std::pair<Done, engine::HttpResponse>> ready_;
};

// The game's store file with the online services on it, signed in.
struct Device {
  bench_support::TempStoreFile file{"reports"};
  std::unique_ptr<engine::SqliteStore> store =
      std::move(engine::SqliteStore::open(file.path()).store);
  engine::SqliteServiceRecords records{*store};
  engine::SqliteOnlineRecords online{*store};
  engine::Log log;
  engine::MainQueue queue;
  InstantServer http;
  engine::SodiumSigner signer;
  std::unique_ptr<engine::OnlineGameServices> services;

  Device() {
    log.setEcho(false);
    engine::OnlineGameServices::Options options;
    options.local.player = "ana";
    options.server = kServer;
    services = std::make_unique<engine::OnlineGameServices>(queue, log, records, online, http,
                                                            signer, std::move(options));
    services->signIn(nullptr);
    for (int i = 0; i < 3; ++i) frame(false);
  }
  void frame(bool report, std::int32_t score = 0) {
    services->tick(1.0 / 60);
    queue.drain([](const std::function<void()>& call) { call(); });
    // A new word's frame: the score, the word, and the score reported.
    store->setInt("BestScore", score);
    store->setText("Wordz" + std::to_string(score), "word");
    if (report) services->reportScore(score, kBoard, nullptr);
    store->commit();
  }
};

void newWordFrames(benchmark::State& state, bool report, bool serverUp) {
  Device device;
  device.http.up = serverUp;
  if (!serverUp)
    for (int i = 0; i < 1000; ++i) device.frame(true, i);
  std::int32_t score = 100000;
  for (auto _ : state) device.frame(report, ++score);
  state.counters["waiting"] = static_cast<double>(device.services->reportsWaiting());
}

void BM_NewWordFrame(benchmark::State& state) {
  newWordFrames(state, false, true);
}
void BM_NewWordFrameWithReport(benchmark::State& state) {
  newWordFrames(state, true, true);
}
void BM_NewWordFrameWithReportServerAway(benchmark::State& state) {
  newWordFrames(state, true, false);
}
BENCHMARK(BM_NewWordFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewWordFrameWithReport)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewWordFrameWithReportServerAway)->Unit(benchmark::kMicrosecond);

// Game time from the server coming back to the last of 100 reports answered, after an outage
// of state.range(0) seconds at 60 frames a second (the backoff's waits have grown by then).
void BM_DeliveryAfterOutage(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    Device device;
    device.http.up = false;
    for (int i = 0; i < 100; ++i) device.frame(true, i);
    const auto outageFrames = state.range(0) * 60;
    for (std::int64_t i = 0; i < outageFrames; ++i) device.services->tick(1.0 / 60);
    device.http.up = true;
    std::int64_t frames = 0;
    while (device.services->reportsWaiting() > 0 && frames < 3600 * 60) {
      device.frame(false);
      ++frames;
    }
    seconds = static_cast<double>(frames) / 60;
  }
  state.counters["game_seconds_to_deliver"] = seconds;
}
BENCHMARK(BM_DeliveryAfterOutage)
    ->Arg(10)
    ->Arg(600)
    ->Arg(3600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
