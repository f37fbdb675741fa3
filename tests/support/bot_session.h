#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/bot/bot.h"
#include "app/local_game.h"
#include "host/run_log.h"

namespace testing_support {

// The bot's session from the splash screen on, on a store in memory that starts with
// `values`: `gameSeconds` of play cut into the runs the game recorded, and the store's values as
// each run ended (what the server's replay of it must reach). The tests of runs, their replay
// and their verification, and the server's benchmark, all play their sessions so.
struct BotSession {
  std::unique_ptr<app::LocalGame> game;  // as the session left it
  engine::StoreValues start;             // the store's values before the first frame
  std::vector<host::RunLog> runs;
  std::vector<engine::StoreValues> ends;

  BotSession(std::uint64_t seed, double gameSeconds, const engine::StoreValues& values = {}) {
    app::HostOptions options;
    options.seed = seed;
    options.echoLog = false;
    game = std::make_unique<app::LocalGame>(options);
    host::replaceValues(game->store(), values);
    game->store().commit();
    start = game->store().allValues();
    game->recordRuns([this](host::RunLog run) {
      runs.push_back(std::move(run));
      ends.push_back(game->store().allValues());
    });
    game->start("Splash");
    app::Bot bot(*game);
    bot.playFor(gameSeconds);
    game->finishRuns();
  }
};

}  // namespace testing_support
