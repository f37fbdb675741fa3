// What one frame of the slicing field costs to paint, on SDL's software renderer (the slowest
// painter the game meets, and the one every machine has): a frame must fit well inside
// 1/60 s. Also what the start-up texture drawing and a label that changes every frame cost.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/game_art.h"
#include "engine/core/log.h"
#include "frontend/display.h"
#include "game/art/synth.h"

namespace {

std::unique_ptr<frontend::Display> openDisplay(
    engine::Log& log, const engine::ArtSet& art = bench_support::gameArt()) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  frontend::Display::Config config;
  config.art = &art;
  config.window.hidden = true;
  config.window.software = true;
  return std::make_unique<frontend::Display>(config, log);
}

engine::DrawItem turnedQuad(float cx, float cy, float size, float degrees, std::string texture,
                            engine::Color color = {1, 1, 1, 1}) {
  engine::DrawItem item;
  item.kind = engine::DrawItem::Kind::Quad;
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a) * size / 2,
              s = std::sin(a) * size / 2;
  item.corners[0] = {cx - c + s, cy - s - c};
  item.corners[1] = {cx + c + s, cy + s - c};
  item.corners[2] = {cx + c - s, cy + s + c};
  item.corners[3] = {cx - c - s, cy - s + c};
  item.texture = std::move(texture);
  item.color = color;
  return item;
}

// A busy moment of play: 24 tiles in flight, 6 cut into halves, 2 coins, the boxes, the blade
// and the labels and buttons over them.
engine::DrawList busyField(int frame) {
  engine::DrawList list;
  list.clear = {0.11f, 0.12f, 0.23f, 1};
  list.screenSize = {540, 960};
  for (int i = 0; i < 24; ++i) {
    const std::string texture = std::string("letter_") + static_cast<char>('A' + i);
    list.items.push_back(turnedQuad(40.0f + 20.0f * static_cast<float>(i),
                                    200.0f + 25.0f * static_cast<float>(i % 12), 90,
                                    static_cast<float>(frame * 3 + i * 15), texture));
  }
  for (int i = 0; i < 12; ++i)
    list.items.push_back(turnedQuad(60.0f + 40.0f * static_cast<float>(i), 120, 70,
                                    static_cast<float>(frame + i * 30), "tile_half",
                                    {i % 2 ? 1.0f : 0.0f, 0.3f, 1, 1}));
  for (int i = 0; i < 2; ++i) {
    engine::DrawItem coin = turnedQuad(200.0f + 100.0f * static_cast<float>(i), 500, 60, 0, "coin");
    coin.disc = true;
    list.items.push_back(coin);
  }
  list.items.push_back(turnedQuad(55, 690, 130, 0, "box"));
  list.items.push_back(turnedQuad(485, 690, 130, 0, "box"));
  list.items.push_back(turnedQuad(270, 400, 40, 0, "blade"));
  list.items.push_back(engine::textItem("Coins: 10", 300, 850, 220, 60, 30));
  list.items.push_back(engine::textItem("120", 20, 850, 200, 60, 30));
  list.items.push_back(engine::textItem("THEWORD", 0, 740, 540, 80, 56));
  list.items.push_back(engine::rectItem(280, 60, 240, 60, {0.98f, 0.45f, 0.09f, 1}));
  list.items.push_back(engine::textItem("SLICE IT!", 280, 60, 240, 60, 34));
  return list;
}

void BM_PaintBusyField(benchmark::State& state) {
  engine::Log log;
  log.setEcho(false);
  auto display = openDisplay(log);
  int frame = 0;
  for (auto _ : state) {
    display->paint(busyField(frame++));
    display->present();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(busyField(0).items.size()));
}
BENCHMARK(BM_PaintBusyField)->Unit(benchmark::kMillisecond);

// The word label grows by a letter at every cut, and a score can change every frame: a new
// text each frame is rendered afresh.
void BM_PaintChangingLabel(benchmark::State& state) {
  engine::Log log;
  log.setEcho(false);
  auto display = openDisplay(log);
  engine::DrawList list;
  list.screenSize = {540, 960};
  list.items.push_back(engine::textItem("", 0, 740, 540, 80, 56));
  int frame = 0;
  for (auto _ : state) {
    list.items[0].text = "SCORE " + std::to_string(frame++);
    display->paint(list);
  }
  state.counters["cached_texts"] = static_cast<double>(display->texts().size());
}
BENCHMARK(BM_PaintChangingLabel)->Unit(benchmark::kMicrosecond);

// Drawing the game's every picture and sound, opening the window and uploading the pictures:
// the wait before the first frame.
void BM_OpenDisplay(benchmark::State& state) {
  engine::Log log;
  log.setEcho(false);
  for (auto _ : state) {
    const engine::ArtSet art = bench_support::makeGameArt();
    benchmark::DoNotOptimize(openDisplay(log, art));
  }
}
BENCHMARK(BM_OpenDisplay)->Unit(benchmark::kMillisecond)->Iterations(5);

// The game's art alone, as the program makes it at start-up (the pictures with a capital left
// for later), and the part of it that is the sounds: the clips and the music loops.
void BM_MakeArt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench_support::makeGameArt());
}
BENCHMARK(BM_MakeArt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MakeSounds(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& name : game::clipNames())
      benchmark::DoNotOptimize(game::synthesize(name, game::Art::kSampleRate));
    for (const std::string& name : game::musicNames())
      benchmark::DoNotOptimize(game::synthesizeMusic(name, game::Art::kSampleRate));
  }
}
BENCHMARK(BM_MakeSounds)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
