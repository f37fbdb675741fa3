// The first load of the play scene "Start" in a process that has done nothing before it: no word
// list read or cut, no store written, no memory taken. BM_LoadStartFirst in bench_scene fills
// its store in the same process first, which reads and cuts the shipped word list and leaves
// its memory with the allocator; here the store files are filled by an earlier run of this
// program, and each later run loads one scene only:
//
//   bench_cold_start --prepare                         fills the store files, one for each size
//   bench_cold_start --benchmark_filter='BM_LoadStartCold/5000$'   one cold load
//
// bench/run starts the second several times for each size, each run a fresh process, and
// takes the median. The files themselves stay in the system's cache: this is a process's cold
// start, not a machine's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/local_game.h"
#include "bench/support.h"
#include "engine/store/sqlite_store.h"
#include "game/field/machine_pop.h"

namespace {

constexpr std::int32_t kSizes[] = {0, 5000, 20000};

std::string storeFor(std::int64_t found) {
  return (std::filesystem::temp_directory_path() /
          ("wordslice-bench-cold-" + std::to_string(found) + ".db"))
      .string();
}

int prepare() {
  for (const std::int32_t found : kSizes) {
    const std::string path = storeFor(found);
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"})
      std::filesystem::remove(path + suffix, ec);
    auto opened = engine::SqliteStore::open(path);
    const std::int32_t stored = bench_support::storeFoundWords(*opened.store, found);
    opened.store->commit();
    if (stored != found) {
      std::fprintf(stderr, "bench_cold_start: the list holds only %d of %d words\n", stored, found);
      return 1;
    }
  }
  return 0;
}

// One load per process: a second iteration or a second size would find the process warm.
void BM_LoadStartCold(benchmark::State& state) {
  const std::string path = storeFor(state.range(0));
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("no store file: run bench_cold_start --prepare first");
    return;
  }
  app::HostOptions options;
  options.store = path;
  options.echoLog = false;
  app::LocalGame game(options);
  game::MachinePop::playNow = 0;
  for (auto _ : state) state.SetIterationTime(bench_support::firstSceneSeconds(game, "Start"));
}
BENCHMARK(BM_LoadStartCold)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--prepare") == 0) return prepare();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
