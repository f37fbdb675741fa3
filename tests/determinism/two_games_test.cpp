// A server replays players' runs on a pool of threads: two games on two threads at once must
// each play exactly as the same game played alone. The game's process-wide figures (the play
// request, the advertising counter) and every cache are one thread's, so nothing one game does
// reaches the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/bot/bot.h"
#include "app/local_game.h"
#include "host/run_log.h"
#include "host/run_replay.h"

namespace {

const host::ReplayAssets& assets() {
  static const host::ReplayAssets kAssets(WORDSLICE_SOURCE_ASSETS);
  return kAssets;
}

// What a bot session came to: each run's start and end, and the session's own end.
struct Played {
  std::vector<host::RunLog> runs;
  std::vector<std::string> runEnds;  // scene and end digest of each run
  std::string end;                   // the store's values and the bot's figures at the end
  friend bool operator==(const Played& a, const Played& b) {
    return a.runEnds == b.runEnds && a.end == b.end;
  }
};

Played play(std::uint64_t seed, double gameSeconds, std::latch* together = nullptr) {
  app::HostOptions options;
  options.seed = seed;
  options.echoLog = false;
  app::LocalGame game(options);
  Played p;
  game.recordRuns([&](host::RunLog run) {
    p.runEnds.push_back(run.start.scene + " " + host::digestText(run.claim.valuesDigest));
    p.runs.push_back(std::move(run));
  });
  if (together) together->arrive_and_wait();
  game.start("Splash");
  app::Bot bot(game);
  EXPECT_TRUE(bot.playFor(gameSeconds)) << "seed " << seed;
  game.finishRuns();
  const app::BotSummary s = bot.summary();
  p.end = host::digestText(host::digestOf(game.store().allValues())) + " words " +
          std::to_string(s.newWords) + " cuts " + std::to_string(s.cuts) + " frames " +
          std::to_string(s.frames);
  return p;
}

// The end digest of each run replayed in order, each from the values the one before ended with.
std::vector<std::string> replayAll(const std::vector<host::RunLog>& runs,
                                   std::latch* together = nullptr) {
  if (together) together->arrive_and_wait();
  std::vector<std::string> ends;
  engine::StoreValues values;
  for (const host::RunLog& run : runs) {
    host::ReplayResult r = host::replayRun(run, values, assets());
    ends.push_back(r.replayed
                       ? run.start.scene + " " + host::digestText(host::digestOf(r.endValues))
                       : "not replayed: " + r.problem);
    values = std::move(r.endValues);
  }
  return ends;
}

TEST(TwoGames, OnTwoThreadsAtOnceEachPlaysAsItDoesAlone) {
  // Two seeds whose bots start and end play, and watch advertisements, at different moments:
  // their play requests and advertising counts differ all along.
  const std::uint64_t seeds[] = {3, 11};
  const double seconds = 75;
  const Played alone[] = {play(seeds[0], seconds), play(seeds[1], seconds)};
  ASSERT_GE(alone[0].runs.size(), 2u);
  ASSERT_GE(alone[1].runs.size(), 2u);
  ASSERT_NE(alone[0].end, alone[1].end) << "two seeds that play alike test nothing";

  Played together[2];
  std::latch start(2);
  std::thread other([&] { together[1] = play(seeds[1], seconds, &start); });
  together[0] = play(seeds[0], seconds, &start);
  other.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(together[i].runEnds, alone[i].runEnds) << "seed " << seeds[i];
    EXPECT_EQ(together[i].end, alone[i].end) << "seed " << seeds[i];
  }
}

TEST(TwoGames, ReplaysOnTwoThreadsAtOnceEndAsTheRecordedRuns) {
  const Played recorded[] = {play(5, 75), play(8, 75)};
  std::vector<std::string> replayed[2];
  std::latch start(2);
  std::thread other([&] { replayed[1] = replayAll(recorded[1].runs, &start); });
  replayed[0] = replayAll(recorded[0].runs, &start);
  other.join();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(replayed[i], recorded[i].runEnds) << "session " << i;
}

}  // namespace
