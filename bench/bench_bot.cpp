// Ten game minutes of play by the autoplay bot, headless: the wall time it takes, the frames a
// second, and the peak resident memory; beside it the same ten minutes idling at the menu.
// BM_BotHour plays an hour and reads the resident memory after 10 and after 60 game minutes:
// a long session must not grow.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/bot/bot.h"
#include "app/local_game.h"
#include "bench/support.h"

namespace {

constexpr double kTenMinutes = 600;

std::unique_ptr<app::LocalGame> freshGame() {
  app::HostOptions options;
  options.seed = 1;
  options.echoLog = false;
  auto game = std::make_unique<app::LocalGame>(options);
  game->start("Splash");
  return game;
}

void BM_BotTenMinutes(benchmark::State& state) {
  std::int64_t frames = 0, words = 0;
  double wall = 0;
  for (auto _ : state) {
    auto game = freshGame();
    app::Bot bot(*game);
    const auto t = std::chrono::steady_clock::now();
    const bool played = bot.playFor(kTenMinutes);
    const double took = bench_support::secondsSince(t);
    state.SetIterationTime(took);
    if (!played) state.SkipWithError("the game stopped");
    frames += bot.summary().frames;
    words += bot.summary().newWords;
    wall += took;
  }
  state.counters["fps"] = static_cast<double>(frames) / wall;
  state.counters["words"] = static_cast<double>(words) / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = bench_support::peakResidentMiB();
}
BENCHMARK(BM_BotTenMinutes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleTenMinutes(benchmark::State& state) {
  for (auto _ : state) {
    auto game = freshGame();
    const auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < static_cast<int>(kTenMinutes * 60); ++i) game->step();
    state.SetIterationTime(bench_support::secondsSince(t));
  }
}
BENCHMARK(BM_IdleTenMinutes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BotHour(benchmark::State& state) {
  double at10 = 0, at60 = 0, heap10 = 0, heap60 = 0;
  std::int64_t words10 = 0, words60 = 0;
  for (auto _ : state) {
    auto game = freshGame();
    app::Bot bot(*game);
    bot.playFor(kTenMinutes);
    at10 = bench_support::residentMiB();
    heap10 = bench_support::heapInUseMiB();
    words10 = bot.summary().newWords;
    bot.playFor(5 * kTenMinutes);
    at60 = bench_support::residentMiB();
    heap60 = bench_support::heapInUseMiB();
    words60 = bot.summary().newWords;
  }
  state.counters["rss10_MiB"] = at10;
  state.counters["rss60_MiB"] = at60;
  state.counters["heap10_MiB"] = heap10;
  state.counters["heap60_MiB"] = heap60;
  // What the words found in between take (their store values and the judge's list) is the
  // game's own growth; anything beyond it would be a leak.
  state.counters["words10"] = static_cast<double>(words10);
  state.counters["words60"] = static_cast<double>(words60);
}
BENCHMARK(BM_BotHour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
