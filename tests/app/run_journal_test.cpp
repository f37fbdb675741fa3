#include "app/run_journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/bot/bot.h"
#include "app/local_game.h"
#include "game/register.h"
#include "host/run_log.h"
#include "host/run_replay.h"
#include "tests/app/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const host::ReplayAssets& assets() {
  static const host::ReplayAssets kAssets(WORDSLICE_SOURCE_ASSETS);
  return kAssets;
}

// A game on a store file whose runs are caught as they are handed over, with the values each
// run could start from (by their digest) noted after every frame.
struct FileGame {
  std::unique_ptr<app::LocalGame> game;
  std::vector<host::RunLog> runs;
  std::map<std::uint64_t, engine::StoreValues> valuesByDigest;

  FileGame(const fs::path& store, std::uint64_t seed) {
    app::HostOptions options;
    options.seed = seed;
    options.store = store.string();
    options.echoLog = false;
    game = std::make_unique<app::LocalGame>(options);
    note();
    game->recordRuns([this](host::RunLog run) { runs.push_back(std::move(run)); });
    game->start("Splash");
  }
  void note() {
    const engine::StoreValues& values = game->store().allValues();
    valuesByDigest.emplace(host::digestOf(values), values);
  }
  // True while the run being played has changed the store's values.
  bool runHoldsChanges() const {
    return host::digestOf(game->store().allValues()) != game->runRecorder().start().valuesDigest;
  }
};

// What a kill leaves: the store's file as the last commit made it (the game is single-threaded,
// so between two frames the file and its write-ahead log stand still).
void copyStore(const fs::path& from, const fs::path& to) {
  for (const char* suffix : {"", "-wal"}) {
    const fs::path source = from.string() + suffix;
    if (fs::exists(source))
      fs::copy_file(source, to.string() + suffix, fs::copy_options::overwrite_existing);
  }
}

// The bot plays on a file until it is in the middle of a run that made words and coins, the
// file is copied as a kill would leave it, and the game started again on the copy hands that
// run over, once, complete up to the values the copy holds: the server's replay reaches them.
TEST(RunJournal, AGameKilledMidRunHandsTheRunOverWhenItStartsAgain) {
  app_tests::TempFolder temp;
  const fs::path played = temp.path / "played.db";
  const fs::path killed = temp.path / "killed.db";
  FileGame first(played, 11);
  app::Bot bot(*first.game);
  bool midRun = false;
  for (int second = 0; second < 240 && !midRun; ++second) {
    ASSERT_TRUE(bot.playFor(1));
    first.note();
    midRun = game::processWideState().playNow == 1 && first.runHoldsChanges() &&
             first.game->store().getInt("numberOfWords") > 0;
  }
  ASSERT_TRUE(midRun) << "the bot made no word in a field run in four minutes";
  first.game->store().commit();
  copyStore(played, killed);
  const engine::StoreValues atKill = first.game->store().allValues();
  const std::uint64_t runStart = first.game->runRecorder().start().valuesDigest;
  first.game->finishRuns();
  ASSERT_FALSE(first.runs.empty());
  const host::RunLog whole = first.runs.back();

  FileGame second(killed, 12);
  ASSERT_EQ(second.runs.size(), 1u) << "the kept run goes out as the game starts";
  const host::RunLog& kept = second.runs[0];
  EXPECT_EQ(kept.start.valuesDigest, runStart);
  EXPECT_EQ(kept.start, whole.start);
  EXPECT_EQ(kept.claim.valuesDigest, host::digestOf(atKill));
  EXPECT_LE(kept.frames(), whole.frames());
  ASSERT_TRUE(first.valuesByDigest.contains(runStart));
  const host::ReplayResult replay =
      host::replayRun(kept, first.valuesByDigest.at(runStart), assets());
  ASSERT_TRUE(replay.replayed) << replay.problem;
  EXPECT_EQ(replay.reached, kept.claim);
  EXPECT_EQ(replay.endValues, atKill);

  // Started again once more, the file no longer holds that run.
  for (int i = 0; i < 3; ++i) second.game->step();
  second.game->store().commit();
  const fs::path again = temp.path / "again.db";
  copyStore(killed, again);
  FileGame third(again, 13);
  EXPECT_TRUE(third.runs.empty());
  second.game->finishRuns();
}

bool saysARunWasHandedOver(app::LocalGame& game) {
  for (const std::string& line : game.log().lines())
    if (line.find("is handed over") != std::string::npos) return true;
  return false;
}

// A game that ends cleanly hands its last run over as it ends, and leaves no run in its file:
// started again, it has none to hand over, whether that run changed the values (a new player's
// first-run defaults) or not (the same game started again, nobody playing).
TEST(RunJournal, AGameThatEndsCleanlyLeavesNoRunBehind) {
  app_tests::TempFolder temp;
  const fs::path store = temp.path / "store.db";
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    FileGame game(store, 7);
    EXPECT_FALSE(saysARunWasHandedOver(*game.game));
    EXPECT_TRUE(game.runs.empty());
    for (int i = 0; i < 200; ++i) game.game->step();  // the splash, then the field's menu
    EXPECT_EQ(game.game->store().getInt("Box"), 100);
    game.game->finishRuns();
    EXPECT_EQ(game.runs.size(), start == 0 ? 1u : 0u) << "only the first run changed the values";
  }
}

// A file whose kept run cannot be read (written by hand, or damaged) starts the game all the
// same; the log says the run was dropped, and nothing is handed over.
TEST(RunJournal, AKeptRunThatCannotBeReadIsDroppedAndSaidSo) {
  app_tests::TempFolder temp;
  const fs::path store = temp.path / "store.db";
  {
    FileGame game(store, 3);
    for (int i = 0; i < 5; ++i) game.game->step();
    game.game->store().setInt("Coins", 7);
    game.game->step();
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO open_run(part, bytes) VALUES (0, x'00')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  FileGame game(store, 4);
  EXPECT_TRUE(game.runs.empty());
  bool said = false;
  for (const std::string& line : game.game->log().lines())
    said = said || line.find("could not be read, and is dropped: not a run") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(game.game->store().getInt("Coins"), 7);
}

}  // namespace
