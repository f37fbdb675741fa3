// One frame of the real play scene with many tiles in flight: the game's own frame step, the
// draw list built from it, and that list painted by the SDL front end on its software
// renderer. Together they must fit well inside 1/60 s.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/local_game.h"
#include "bench/game_art.h"
#include "engine/render/draw_list.h"
#include "frontend/display.h"
#include "game/field/machine_pop.h"

namespace {

constexpr int kTiles = 40;

// The play scene with kTiles tiles launched over the last second, all still in the air.
std::unique_ptr<app::LocalGame> busyPlayScene() {
  app::HostOptions options;
  options.seed = 7;
  options.echoLog = false;
  auto host = std::make_unique<app::LocalGame>(options);
  game::MachinePop::playNow = 1;
  host->start("Start");
  host->step();
  auto& machine = host->world().requireWithTag("Machine").require<game::MachinePop>();
  machine.Letterz.resize(kTiles);
  for (int i = 0; i < kTiles; ++i) {
    machine.letteradder = i;
    if (i % 2)
      machine.PopTwo();
    else
      machine.Pop();
    host->step();
    if (i % 3 == 0) host->step();
  }
  game::MachinePop::playNow = 0;
  return host;
}

std::size_t tilesInFlight(app::LocalGame& host) {
  return host.world().findAllWithTag("letter").size();
}

void BM_GameFrame(benchmark::State& state) {
  auto host = busyPlayScene();
  for (auto _ : state) host->world().frame(engine::Time::kFixedFrame);
  state.counters["tiles"] = static_cast<double>(tilesInFlight(*host));
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->Iterations(60);

void BM_BuildDrawList(benchmark::State& state) {
  auto host = busyPlayScene();
  std::size_t items = 0;
  for (auto _ : state) {
    engine::DrawList list = host->drawList();
    items = list.items.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["tiles"] = static_cast<double>(tilesInFlight(*host));
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

void BM_PaintPlayFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto host = busyPlayScene();
  engine::Log log;
  log.setEcho(false);
  frontend::Display::Config config;
  config.window.hidden = true;
  config.window.software = true;
  config.art = &bench_support::gameArt();
  frontend::Display display(config, log);
  host->setTextureTable(bench_support::gameArt().textureTable());
  const engine::DrawList list = host->drawList();
  for (auto _ : state) {
    display.paint(list);
    display.present();
  }
  state.counters["items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_PaintPlayFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
