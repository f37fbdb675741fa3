// Loading the play scene "Start": its file, its objects, the word list cut from the
// "dictionary" text and the found words restored from a store file. The first load in a process
// also reads both files and takes fresh memory; later loads (every PLAY, every end of the
// boxes) come after the old scene is torn down. BM_LoadStartFirst measures one load per
// process, so bench/run starts it several times.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/local_game.h"
#include "bench/support.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "game/field/machine_pop.h"
#include "host/run_log.h"

namespace {

struct Rig {
  bench_support::TempStoreFile file{"scene"};
  std::unique_ptr<app::LocalGame> game;

  explicit Rig(std::int32_t found) {
    game = bench_support::gameWithFoundWords(file, found);
    game::MachinePop::playNow = 0;
  }
};

// The scene is loaded and its first frame (its start steps) run.
void BM_LoadStartFirst(benchmark::State& state) {
  Rig rig(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) state.SetIterationTime(bench_support::firstSceneSeconds(*rig.game, "Start"));
}
BENCHMARK(BM_LoadStartFirst)
    ->Arg(0)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoadStartAgain(benchmark::State& state) {
  Rig rig(static_cast<std::int32_t>(state.range(0)));
  rig.game->start("Start");
  rig.game->step();
  for (auto _ : state) {
    rig.game->world().loadScene("Start");
    rig.game->step();
  }
}
BENCHMARK(BM_LoadStartAgain)->Arg(0)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A scene of N plain objects, half of them with a child, each with a text: the loader's cost
// grows with N and nothing else (the complexity fit says how).
std::string sceneOfObjects(std::int64_t n) {
  std::string text = R"({"objects": [)";
  for (std::int64_t i = 0; i < n; ++i) {
    if (i > 0) text += ',';
    const std::string name = "O" + std::to_string(i);
    text += R"({"name": ")" + name +
            R"(", "position": [1, 2, 0], "components": [{"type": "Text", "text": "x"}])";
    if (i % 2 == 0) text += R"(, "children": [{"name": "C"}])";
    text += '}';
  }
  return text + "]}";
}

void BM_LoadSceneOfObjects(benchmark::State& state) {
  app::HostOptions options;
  options.echoLog = false;
  app::LocalGame game(options);
  game.resources().put("scenes/Many.json", sceneOfObjects(state.range(0)));
  game.start("Many");
  game.step();
  for (auto _ : state) {
    game.world().loadScene("Many");
    game.step();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSceneOfObjects)
    ->RangeMultiplier(4)
    ->Range(1000, 32000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// The digest of a player's whole store that every run's start and end carries (the server
// checks a replayed run against it): once as a play scene loads, and once as a run ends.
void BM_DigestOfStore(benchmark::State& state) {
  engine::MemoryStore store;
  bench_support::storeFoundWords(store, static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(host::digestOf(store.allValues()));
  state.counters["values"] = static_cast<double>(store.allValues().size());
}
BENCHMARK(BM_DigestOfStore)->Arg(0)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
