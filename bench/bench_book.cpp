// Opening the word book ("Book") on a store file with a player's found words: its file, its
// objects, the found words read from the store, sorted and laid into the rows, and the first
// frame. BM_OpenBookFirst is the first scene of a process (bench/run starts it several times);
// BM_OpenBook opens it again and again, as a player going back and forth from the menu does.
// BM_BookOrder is a tap on an order button with every word listed: the whole index sorted
// again.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/local_game.h"
#include "bench/support.h"
#include "game/book/word_book.h"

namespace {

struct Rig {
  bench_support::TempStoreFile file{"book"};
  std::unique_ptr<app::LocalGame> game;

  explicit Rig(std::int32_t found) { game = bench_support::gameWithFoundWords(file, found); }
};

void BM_OpenBookFirst(benchmark::State& state) {
  Rig rig(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) state.SetIterationTime(bench_support::firstSceneSeconds(*rig.game, "Book"));
}
BENCHMARK(BM_OpenBookFirst)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenBook(benchmark::State& state) {
  Rig rig(static_cast<std::int32_t>(state.range(0)));
  rig.game->start("Book");
  rig.game->step();
  for (auto _ : state) {
    rig.game->world().loadScene("Book");
    rig.game->step();
  }
  const auto* book = rig.game->world().findByPath("Book");
  state.counters["listed"] =
      static_cast<double>(book ? book->require<game::WordBook>().index().listedCount() : 0);
}
BENCHMARK(BM_OpenBook)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BookOrder(benchmark::State& state) {
  Rig rig(static_cast<std::int32_t>(state.range(0)));
  rig.game->start("Book");
  rig.game->step();
  auto& book = rig.game->world().findByPath("Book")->require<game::WordBook>();
  bool longest = false;
  for (auto _ : state) {
    longest = !longest;
    if (longest)
      book.sortLongest();
    else
      book.sortAlphabetical();
    rig.game->step();
  }
}
BENCHMARK(BM_BookOrder)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
