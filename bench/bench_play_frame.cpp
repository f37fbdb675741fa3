// One frame of the real play scene with many tiles in flight: the game's own frame step, the
// draw list built from it, and that list painted by the SDL front end on its software
// renderer. Together they must fit well inside 1/60 s. The frame after a new word paints the
// changed labels afresh, the found-words label holding every word found.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "app/local_game.h"
#include "bench/game_art.h"
#include "bench/support.h"
#include "engine/render/draw_list.h"
#include "frontend/display.h"
#include "game/field/field_effects.h"
#include "game/field/machine_pop.h"
#include "game/state/keys.h"
#include "game/words/word_list.h"
#include "game/words/word_list_dictionary.h"

// Every allocation of the process is counted, so that a frame's can be reported.
namespace {
std::atomic<std::int64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC cannot see that the operator new above is the one these pair with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr int kTiles = 40;

// The play scene with kTiles tiles launched over the last second, all still in the air, for a
// player who has found `found` words.
std::unique_ptr<app::LocalGame> busyPlayScene(std::int32_t found = 0,
                                              const std::string& store = {}) {
  app::HostOptions options;
  options.seed = 7;
  options.echoLog = false;
  if (!store.empty()) options.store = store;
  auto host = std::make_unique<app::LocalGame>(options);
  bench_support::storeFoundWords(host->store(), found);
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

// The frames of the busy field, and the allocations they make: none in the steady state (the
// tiles that fall out of the field in these frames are destroyed, which frees but does not
// allocate).
void BM_GameFrame(benchmark::State& state) {
  auto host = busyPlayScene();
  // One frame first, for the buffers that grow once.
  host->world().frame(engine::Time::kFixedFrame);
  const std::int64_t before = allocations.load();
  for (auto _ : state) host->world().frame(engine::Time::kFixedFrame);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["tiles"] = static_cast<double>(tilesInFlight(*host));
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->Iterations(60);

// A frame in which nothing is created or destroyed: the menu over the field.
void BM_MenuFrame(benchmark::State& state) {
  app::HostOptions options;
  options.echoLog = false;
  app::LocalGame host(options);
  game::MachinePop::playNow = 0;
  host.store().setInt(game::keys::kGuideSeen, 1);  // the menu itself, not the first-run guide
  host.start("Start");
  for (int i = 0; i < 10; ++i) host.step();
  const std::int64_t before = allocations.load();
  for (auto _ : state) host.world().frame(engine::Time::kFixedFrame);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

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

// A hidden window painted by the software renderer, with the game's art uploaded.
frontend::Display::Config softwareDisplay(const engine::ArtSet& art = bench_support::gameArt()) {
  frontend::Display::Config config;
  config.window.hidden = true;
  config.window.software = true;
  config.art = &art;
  return config;
}

// The busy field and a hidden window to paint it in, the game's art uploaded to both.
struct PaintedField {
  PaintedField() : host(prepared()), display(softwareDisplay(), log) {
    host->setTextureTable(bench_support::gameArt().textureTable());
  }
  static std::unique_ptr<app::LocalGame> prepared() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return busyPlayScene();
  }
  // Paints `list` once each iteration.
  void paintEach(benchmark::State& state, const engine::DrawList& list) {
    for (auto _ : state) {
      display.paint(list);
      display.present();
    }
    state.counters["items"] = static_cast<double>(list.items.size());
  }

  std::unique_ptr<app::LocalGame> host;
  engine::Log log{quietLog()};
  frontend::Display display;

 private:
  static engine::Log quietLog() {
    engine::Log l;
    l.setEcho(false);
    return l;
  }
};

void BM_PaintPlayFrame(benchmark::State& state) {
  PaintedField field;
  field.paintEach(state, field.host->drawList());
}
BENCHMARK(BM_PaintPlayFrame)->Unit(benchmark::kMillisecond);

// The same busy field while it answers the player at once: a burst of sparks, three coins
// flying to the HUD, a new word's points rising and the field's painting shaken.
void BM_PaintPlayFrameAnswering(benchmark::State& state) {
  PaintedField field;
  auto& host = field.host;
  auto* effects = game::FieldEffects::of(host->world());
  if (!effects) {
    state.SkipWithError("the play scene has no effects");
    return;
  }
  effects->wordJudged("ANSWERS", 70);
  for (int i = 0; i < 3; ++i) effects->tileCut({static_cast<float>(2 * i - 2), 2, 0}, true);
  for (int i = 0; i < 6; ++i) host->world().frame(engine::Time::kFixedFrame);
  field.paintEach(state, host->drawList());
}
BENCHMARK(BM_PaintPlayFrameAnswering)->Unit(benchmark::kMillisecond);

// The same frame's backdrop alone, and the frame without it: what the sky and its drifting
// shapes cost the painter. `part` 0: the backdrop's items only; 1: every item but those;
// 2: the sky alone; 3: the glows alone; 4: the letters alone.
void BM_PaintBackdrop(benchmark::State& state) {
  PaintedField field;
  auto& host = field.host;
  const engine::DrawList whole = host->drawList();
  engine::World& world = host->world();
  auto partOf = [&](const engine::DrawItem& item) {
    const engine::Object* o = world.find(item.source);
    const engine::Object* root = o;
    while (root && root->parent()) root = root->parent();
    if (!root || root->name() != "Backdrop") return 1;
    if (o->name() == "Sky") return 2;
    return o->name().starts_with("Glow") ? 3 : 4;
  };
  const int part = static_cast<int>(state.range(0));
  engine::DrawList list = whole;
  list.items.clear();
  for (const engine::DrawItem& item : whole.items) {
    const int of = partOf(item);
    if (part == of || (part == 0 && of != 1)) list.items.push_back(item);
  }
  field.paintEach(state, list);
}
BENCHMARK(BM_PaintBackdrop)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Each iteration judges a new word (untimed), runs the frame and builds its list (untimed), then
// paints that frame: the result, score and found-words labels are new to the painter. With
// `judge` false the iterations do the same frames and paints without judging anything: the twin
// that leaves the new word's cost alone in the difference (the tiles falling out of the field
// over these frames make them lighter than BM_PaintPlayFrame's). With `asTheGameDoes` the art
// is made for this window alone and let go once uploaded, as the game's window does, rather
// than shared with the other benchmarks: for the resident memory.
void paintFrames(benchmark::State& state, bool judgeWords, bool asTheGameDoes = false) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The game plays on a store file.
  const std::string file = asTheGameDoes
                               ? (std::filesystem::temp_directory_path() /
                                  ("wordslice-bench-resident-" + std::to_string(getpid()) + ".db"))
                                     .string()
                               : std::string();
  struct RemovedAfter {
    std::string path;
    ~RemovedAfter() {
      std::error_code ec;
      for (const char* suffix : {"", "-wal", "-shm", ".lock"})
        if (!path.empty()) std::filesystem::remove(path + suffix, ec);
    }
  } removed{file};
  auto host = busyPlayScene(static_cast<std::int32_t>(state.range(0)), file);
  if (asTheGameDoes) host->store().commit();
  const double beforeDisplay = bench_support::residentMiB();
  engine::Log log;
  log.setEcho(false);
  auto art = std::make_unique<engine::ArtSet>(asTheGameDoes ? bench_support::makeGameArt()
                                                            : engine::ArtSet{});
  frontend::Display display(softwareDisplay(asTheGameDoes ? *art : bench_support::gameArt()), log);
  host->setTextureTable((asTheGameDoes ? *art : bench_support::gameArt()).textureTable());
  art.reset();
  auto& judge = host->world().requireWithTag("Machine").require<game::WordListDictionary>();
  bench_support::NewWords newWords(judge.words());
  std::int64_t scored = 0;
  std::size_t items = 0;
  display.paint(host->drawList());
  for (auto _ : state) {
    state.PauseTiming();
    if (judgeWords) {
      judge.wordToCheck = newWords.next();
      judge.totalScore = 0;
      judge.check();
      if (judge.totalScore > 0) ++scored;
    }
    host->world().frame(engine::Time::kFixedFrame);
    const engine::DrawList frame = host->drawList();
    items += frame.items.size();
    state.ResumeTiming();
    display.paint(frame);
    display.present();
  }
  state.counters["found"] = static_cast<double>(judge.foundWords().size());
  state.counters["new"] = static_cast<double>(scored);
  state.counters["items"] = static_cast<double>(items) /
                            static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  state.counters["rss_MiB"] = bench_support::residentMiB();
  state.counters["rss_before_display_MiB"] = beforeDisplay;
}

void BM_PaintAfterNewWord(benchmark::State& state) {
  paintFrames(state, true);
}
BENCHMARK(BM_PaintAfterNewWord)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_PaintSameFramesNoWord(benchmark::State& state) {
  paintFrames(state, false);
}
BENCHMARK(BM_PaintSameFramesNoWord)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
// The same frames as the only thing a process does, for its resident memory: bench/run starts
// it in a process of its own, as a player's game is.
void BM_ResidentPainting(benchmark::State& state) {
  paintFrames(state, true, true);
}
BENCHMARK(BM_ResidentPainting)
    ->Arg(0)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The floor a play frame is held to: what the software renderer cannot do without, whatever
// the game draws: clearing, one picture copied over the whole screen, and presenting.
void BM_PaintFloor(benchmark::State& state) {
  PaintedField field;
  engine::DrawList list = field.host->drawList();
  const engine::Vec2 size = list.screenSize;
  list.items.clear();
  list.sounds.clear();
  list.items.push_back(engine::boxQuad(0, 0, size.x, size.y, {1, 1, 1, 1}, "backdrop_sky"));
  field.paintEach(state, list);
}
BENCHMARK(BM_PaintFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
