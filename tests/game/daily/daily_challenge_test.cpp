/*
 * Checks the daily game at three levels: dates as day numbers, the stored state of a day, and
 * whole runs. In the state tests a DailyChallenge and a short-lived RunRecord of the daily kind
 * work on one MemoryStore, so a word submitted between begin() and end() becomes the day's result.
 * The run tests play a LocalGame through the Daily scene and record the tiles as they are
 * launched. Two runs of one date must then match, though their stores, seeds and cuts differ.
 */
#include "game/daily/daily_challenge.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/bot/bot.h"
#include "app/local_game.h"
#include "engine/store/memory_store.h"
#include "game/daily/daily_screen.h"
#include "game/field/letter_tile.h"
#include "game/field/machine_pop.h"
#include "game/state/keys.h"
#include "game/state/run_record.h"

namespace {

using game::DailyChallenge;

TEST(DailyDate, DatesAndDaysGoBothWays) {
  const struct {
    const char* date;
    // Days counted from 1970-01-01 as day 0, so earlier dates are negative. The last case crosses
    // February 2100, which has 28 days: 47482 for January 1st plus 59 gives 47541.
    std::int64_t day;
  } cases[] = {{"1970-01-01", 0},     {"1969-12-31", -1},    {"2000-02-29", 11016},
               {"2026-12-25", 20812}, {"2026-12-26", 20813}, {"2028-02-29", 21243},
               {"2100-03-01", 47541}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DailyChallenge::dateText(c.day), c.date);
    EXPECT_EQ(DailyChallenge::dayOf(c.date), c.day);
  }
  // Parsing is strict: the text must have the full YYYY-MM-DD shape and name a real day.
  // 2026-02-29 fails because 2026 is no leap year, and +026-12-25 has the right length but a sign
  // where a digit belongs.
  for (const char* bad : {"", "2026-12-5", "2026/12/25", "2026-13-01", "2026-02-29", "2026-00-10",
                          "2026-12-32", "20261225", "2026-12-25 ", "+026-12-25"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(DailyChallenge::dayOf(bad).has_value());
  }
  // Neighbouring days get unrelated seeds.
  EXPECT_NE(DailyChallenge::seedOf(20812), DailyChallenge::seedOf(20813));
}

TEST(DailyState, ADayCountsOnceAndTheStreakCountsDaysInARow) {
  engine::MemoryStore store;
  DailyChallenge daily(store);
  const std::int64_t today = 20812;
  EXPECT_EQ(daily.streak(today), 0);
  // Plays the three days before today, each with one scored word. A streak may end yesterday, so
  // today gives 3; asked for tomorrow, the day before it is unplayed and the streak is 0.
  for (const std::int64_t day : {today - 3, today - 2, today - 1}) {
    daily.begin(day);
    game::RunRecord(store, game::RunRecord::Kind::daily)
        .addSubmission("cat", "cat", game::RunRecord::Verdict::newWord, 30);
    daily.end();
  }
  EXPECT_EQ(daily.streak(today), 3) << "today still to play: the streak stands";
  EXPECT_EQ(daily.streak(today + 1), 0) << "a day missed";

  daily.begin(today);
  EXPECT_FALSE(daily.practice());
  daily.addWord("cat");
  EXPECT_TRUE(daily.hasWord("cat"));
  // Both shorter strings lie inside "cat", so a plain substring search over the stored words would
  // find them.
  EXPECT_FALSE(daily.hasWord("ca"));
  EXPECT_FALSE(daily.hasWord("at"));
  daily.end();
  // addWord() scores nothing and no submission was made, so the day ends with 0 points. It still
  // counts as played, which takes the streak from 3 to 4.
  EXPECT_EQ(daily.pointsOf(today), 0);
  EXPECT_EQ(daily.streak(today), 4);

  // Again the same day: practice, and the day's points stay.
  daily.begin(today);
  EXPECT_TRUE(daily.practice());
  EXPECT_TRUE(daily.words().empty());
  game::RunRecord(store, game::RunRecord::Kind::daily)
      .addSubmission("tiger", "tiger", game::RunRecord::Verdict::newWord, 50);
  daily.end();
  EXPECT_EQ(daily.pointsOf(today), 0);
}

// The figures go into the text as given, with three variations: one word drops the plural s, a
// link goes last after a space, and an empty longest word leaves its whole part out.
TEST(DailyState, TheShareTextNamesTheDayItsFiguresAndTheLongestWordOnly) {
  EXPECT_EQ(game::dailyShareText("2026-12-25", 14, 480, "stapedes"),
            "wordslice daily 2026-12-25 - 14 words, 480 points, longest STAPEDES");
  EXPECT_EQ(game::dailyShareText("2026-12-25", 1, 30, "cat", "https://example.test/play/"),
            "wordslice daily 2026-12-25 - 1 word, 30 points, longest CAT "
            "https://example.test/play/");
  EXPECT_EQ(game::dailyShareText("2026-12-25", 0, 0, ""),
            "wordslice daily 2026-12-25 - 0 words, 0 points");
}

TEST(DailyState, ARunsResultIsTheDayItCounted) {
  engine::MemoryStore store;
  DailyChallenge daily(store);
  daily.begin(20812);
  // A copy taken after begin(), so later writes do not reach it. dailyResultOf() finds the day by
  // comparing this snapshot with the store after end().
  const engine::StoreValues before = store.allValues();
  game::RunRecord(store, game::RunRecord::Kind::daily)
      .addSubmission("otter", "otter", game::RunRecord::Verdict::newWord, 50);
  daily.end();
  const auto result = game::dailyResultOf(before, store.allValues());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, (game::DailyResult{"2026-12-25", 50, 1, "otter"}));
  // A practice run counts no day.
  const engine::StoreValues counted = store.allValues();
  daily.begin(20812);
  daily.end();
  EXPECT_FALSE(game::dailyResultOf(counted, store.allValues()).has_value());
}

// One tile as launched: its letter and where it first stood.
struct Launch {
  std::string letter;
  int x10 = 0;  // tenths of a unit
  friend bool operator==(const Launch&, const Launch&) = default;
};

// A daily run of `date` played to its last box on a store holding `values`: the bot cuts when
// `bot` is set, else nobody does. Returns the launches in order and leaves the game behind.
struct DailyRun {
  std::unique_ptr<app::LocalGame> game;
  std::vector<Launch> launches;

  DailyRun(const std::string& date, const engine::StoreValues& values, bool bot,
           std::uint64_t seed) {
    app::HostOptions options;
    options.echoLog = false;
    options.date = date;
    options.seed = seed;
    game = std::make_unique<app::LocalGame>(options);
    host::replaceValues(game->store(), values);
    game->start("Daily");
    game->step();
    game->world().findByPath("Daily")->require<game::DailyScreen>().play();
    game->step();  // the field loads
    std::unique_ptr<app::Bot> player = bot ? std::make_unique<app::Bot>(*game) : nullptr;
    std::set<const engine::Object*> seen;
    // Returning to the Daily scene marks the end of the run. The frame limit stops a run that does
    // not get there, which is why the scene name is checked before the launches.
    for (int frame = 0; frame < 20000 && game->world().sceneName() != "Daily"; ++frame) {
      if (player)
        player->step();
      else
        game->step();
      for (const engine::Object* o : game->world().objects()) {
        const auto* tile = o->get<game::LetterTile>();
        // Drawn letters are capitals, so "a" means the tile has not drawn yet. That test comes
        // before the insert: a tile passed over now is not marked as seen and is taken in a later
        // frame.
        if (!tile || tile->letter == "a" || !seen.insert(o).second) continue;
        launches.push_back({tile->letter, static_cast<int>(o->position().x * 10)});
      }
    }
  }
};

const engine::StoreValues kLongTimePlayer{
    {"firsttime", 1},     {"guideSeen", 1},     {"BestScore", 12340}, {"Coins", 517},
    {"Box", 83},          {"numberOfWords", 2}, {"Wordz0", "otter"},  {"Wordz1", "cat"},
    {"fieldRunState", 2}, {"fieldRunWords", 2}};

TEST(DailyRun, EveryStoreGetsTheDaysTilesWhateverIsCutAndTheClassicValuesStay) {
  const DailyRun fresh("2026-12-25", {{"firsttime", 1}, {"guideSeen", 1}}, true, 1);
  const DailyRun veteran("2026-12-25", kLongTimePlayer, false, 99);
  ASSERT_EQ(fresh.game->world().sceneName(), "Daily") << "the run ran out of boxes";
  ASSERT_EQ(veteran.game->world().sceneName(), "Daily");
  EXPECT_EQ(fresh.launches.size(), static_cast<std::size_t>(DailyChallenge::kBoxes));
  EXPECT_EQ(fresh.launches, veteran.launches);

  // The classic game's values are exactly as they were; only the daily keys changed.
  const engine::StoreValues& after = veteran.game->store().allValues();
  for (const auto& [key, value] : kLongTimePlayer) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(after.contains(key));
    EXPECT_EQ(after.at(key), value);
  }
  for (const auto& [key, value] : after)
    if (!key.starts_with("daily")) {
      EXPECT_TRUE(kLongTimePlayer.contains(key)) << key;
    }
  // The bot's words and coins are the day's, not the player's.
  EXPECT_GT(game::RunRecord(fresh.game->store(), game::RunRecord::Kind::daily).figures().tiles, 0);
  EXPECT_EQ(fresh.game->store().getInt("Coins"), 0);
  EXPECT_EQ(fresh.game->store().getInt("BestScore"), 0);
  EXPECT_EQ(fresh.game->store().getInt("numberOfWords"), 0);

  // The day counted, the card shows, and the next day deals other tiles.
  EXPECT_TRUE(DailyChallenge(veteran.game->store()).pointsOf(20812).has_value());
  EXPECT_TRUE(veteran.game->world().findByPath("Canvas/Card")->activeInHierarchy());
  const DailyRun tomorrow("2026-12-26", kLongTimePlayer, false, 99);
  ASSERT_GE(tomorrow.launches.size(), 10u);
  EXPECT_NE(std::vector<Launch>(tomorrow.launches.begin(), tomorrow.launches.begin() + 10),
            std::vector<Launch>(veteran.launches.begin(), veteran.launches.begin() + 10));
}

}  // namespace
