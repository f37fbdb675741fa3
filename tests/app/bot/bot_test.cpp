/*
 * Tests the bot at two levels: its word index alone, on small lists whose counts can be worked out
 * by hand, and the bot playing the real game. The game tests build a BotGame with a fixed seed,
 * hand its game to a Bot, advance it with playFor() or step(), and check the bot's summary, in
 * places against what the game itself stored. The BotGame is declared before the Bot, so the game
 * outlives the bot playing it. The last test prints a summary filled in by hand and needs no game.
 */
#include "app/bot/bot.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/bot/bot_words.h"
#include "app/local_game.h"
#include "engine/core/world.h"
#include "game/state/keys.h"
#include "game/words/word_list.h"

namespace {

namespace keys = game::keys;

// --- the bot's word index ------------------------------------------------------------------

TEST(BotWordsTest, KeepsTheWordsATileCanSpellOnceEach) {
  // Nine entries come down to six: the second "cat", the one with a space and the accented one are
  // dropped.
  const game::WordList list("cat\ncar\ncart\ncat\nCab\nice cream\ndog\n\u00e9t\u00e9\nzebra\n");
  app::BotWords words(list);
  EXPECT_EQ(words.size(), 6u) << "cat, car, cart, cab (its capital folded), dog, zebra: no "
                                 "spaces, accents or repeats";
  EXPECT_TRUE(words.isNewWord("cart"));
  EXPECT_TRUE(words.isNewWord("cab"));
  EXPECT_FALSE(words.isNewWord("ca")) << "a prefix is not a word";

  struct Case {
    const char* prefix;
    std::size_t unfound;
  };
  // A prefix that is itself a word counts too: "car" gives 2 for car and cart, and "ca" gives 4
  // with cat and cab. The empty prefix counts the whole index.
  for (const Case& c :
       {Case{"", 6}, Case{"c", 4}, Case{"ca", 4}, Case{"car", 2}, Case{"cart", 1}, Case{"carts", 0},
        Case{"d", 1}, Case{"e", 0}, Case{"zebra", 1}, Case{"zz", 0}})
    EXPECT_EQ(words.unfoundWithPrefix(c.prefix), c.unfound) << c.prefix;
}

// Finding a word takes one from the count of each of its prefixes, once only. From four words,
// finding "car" leaves 3 under the empty prefix, 2 under "ca" (cat, cart) and 1 under "car"
// (cart); the refused calls in between must leave these counts alone.
TEST(BotWordsTest, AFoundWordLeavesTheCountsOfItsPrefixes) {
  app::BotWords words(game::WordList("cat\ncar\ncart\ndog\n"));
  EXPECT_TRUE(words.markFound("car"));
  EXPECT_FALSE(words.markFound("car")) << "found once";
  EXPECT_FALSE(words.markFound("cow")) << "not in the list";
  EXPECT_FALSE(words.markFound(""));
  EXPECT_FALSE(words.isNewWord("car"));
  EXPECT_TRUE(words.isNewWord("cart"));
  EXPECT_EQ(words.unfoundWithPrefix("ca"), 2u);
  EXPECT_EQ(words.unfoundWithPrefix("car"), 1u);
  EXPECT_EQ(words.unfoundWithPrefix(""), 3u);
  EXPECT_TRUE(words.markFound("cart"));
  EXPECT_TRUE(words.markFound("cat"));
  EXPECT_EQ(words.unfoundWithPrefix("c"), 0u);
  EXPECT_EQ(words.unfoundWithPrefix("d"), 1u);
  // Only the three successful calls count, not the repeated "car", the unknown "cow" or the empty
  // word.
  EXPECT_EQ(words.foundCount(), 3u);
}

// --- the bot on the real game --------------------------------------------------------------

// The real game on a memory store, its store prepared before the first scene loads.
struct BotGame {
  std::unique_ptr<app::LocalGame> game;

  // A negative `boxes` leaves the store fresh, and `coins` is then ignored. With `boxes` given,
  // `coins` is written as it is, so a caller passes both.
  explicit BotGame(std::uint64_t seed, std::int32_t boxes = -1, std::int32_t coins = -1) {
    app::HostOptions options;
    options.seed = seed;
    options.echoLog = false;
    game = std::make_unique<app::LocalGame>(options);
    if (boxes >= 0) {
      // A returning player's store: the first-run defaults are already spent.
      game->store().setInt(keys::kFirstTime, 1);
      game->store().setInt(keys::kBox, boxes);
      game->store().setInt(keys::kCoins, coins);
    }
    // Comes after the store is filled, since the first scene would otherwise load with the
    // first-run values.
    game->start("Splash");
  }
  engine::Store& store() { return game->store(); }
};

TEST(BotTest, FindsNewWordsInAFreshGameAndClosesTheAdvertisements) {
  BotGame g(1);
  app::Bot bot(*g.game);
  // ASSERT rather than EXPECT: if the game quit early, the figures below would mean nothing.
  ASSERT_TRUE(bot.playFor(150));
  const app::BotSummary s = bot.summary();

  EXPECT_GE(s.newWords, 5);
  EXPECT_EQ(g.store().getInt(keys::kNumberOfWords), s.newWords)
      << "every word it counts is one the game stored as new";
  EXPECT_GT(s.score, 0);
  EXPECT_EQ(s.score, g.store().getInt(keys::kBestScore));
  EXPECT_GE(s.cuts, s.newWords * 2) << "words are cut from tiles, two letters or more";
  // Every seventh tap of the word button asks for an advertisement.
  EXPECT_GE(s.submissions, 7);
  // Whole division: 15 submissions require at least 2 closed advertisements.
  EXPECT_GE(s.adsClosed, s.submissions / 7);
  EXPECT_FALSE(g.game->ads().interstitialShowing());
  EXPECT_GE(s.coins, 10 + 7 * s.adsClosed - 3 * s.boxPurchases)
      << "each closed advertisement paid its coins";
  // 150 seconds hold two full minutes; the unfinished third has no entry.
  EXPECT_EQ(s.wordsByMinute.size(), 2u);
  // The tolerance is a little more than one frame at 60 a second (about 0.0167).
  EXPECT_NEAR(s.gameSeconds, 150, 0.02);
  EXPECT_EQ(g.game->frameCount(), s.frames);
  // find_if returns the end when no log line contains "Fault", so equality means that none did.
  EXPECT_EQ(g.game->log().lines().end(),
            std::find_if(g.game->log().lines().begin(), g.game->log().lines().end(),
                         [](const std::string& l) { return l.find("Fault") != l.npos; }));
}

TEST(BotTest, TheSameSeedPlaysTheSameGame) {
  // One game after the other: two games on one thread share the process-wide values (the play
  // flag, the advertisement count), so games played side by side would not be two processes.
  struct Played {
    std::int64_t cuts;
    std::int32_t score, words;
  };
  // The game and the bot are locals of the lambda, so the first pair is destroyed before the
  // second is built; only plain numbers leave it.
  const auto play = [] {
    BotGame g(5);
    app::Bot bot(*g.game);
    EXPECT_TRUE(bot.playFor(40));
    return Played{bot.summary().cuts, g.store().getInt(keys::kBestScore),
                  g.store().getInt(keys::kNumberOfWords)};
  };
  const Played a = play(), b = play();
  // Without this, two games in which the bot did nothing would pass as equal.
  EXPECT_GT(a.words, 0);
  EXPECT_EQ(a.cuts, b.cuts);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.words, b.words);
}

// At the menu with few boxes left it buys more when it can pay, and watches an advertisement
// for the coins when it cannot; then it plays.
TEST(BotTest, BuysBoxesWhenTheyRunLow) {
  struct Case {
    const char* name;
    std::int32_t boxes, coins;
    std::int64_t adsAtLeast;
  };
  // The cases lie on both sides of the price: 3 coins are enough to buy and 2 are not. The
  // advertisement figure is a lower bound, so 0 demands nothing.
  for (const Case& c : {Case{"can pay", 5, 10, 0}, Case{"out of boxes, can pay", 0, 3, 0},
                        Case{"cannot pay", 5, 2, 1}, Case{"out of both", 0, 0, 1}}) {
    SCOPED_TRACE(c.name);
    BotGame g(3, c.boxes, c.coins);
    app::Bot bot(*g.game);
    ASSERT_TRUE(bot.playFor(12));
    const app::BotSummary s = bot.summary();
    EXPECT_EQ(s.boxPurchases, 1);
    EXPECT_GE(s.adsClosed, c.adsAtLeast);
    // 100 boxes bought, a few already paid by the tiles launched since.
    EXPECT_GT(s.boxes, c.boxes + 90);
    // Starting from 5 boxes, the two bounds accept 96 to 105; starting from none, 91 to 100.
    EXPECT_LE(s.boxes, c.boxes + 100);
    EXPECT_FALSE(g.game->world().findByPath("Canvas/PlayMenu")->activeInHierarchy())
        << "it plays once it has boxes";
  }
}

// The first playFor() shows the game was running normally, so the false from the second one comes
// from quit() and not from a failed start.
TEST(BotTest, PlayForStopsWhenTheGameQuits) {
  BotGame g(1);
  app::Bot bot(*g.game);
  ASSERT_TRUE(bot.playFor(3));
  g.game->app().quit();
  EXPECT_FALSE(bot.playFor(10));
  EXPECT_TRUE(bot.quitRequested());
}

// The loop has no other way out: reaching the limit must make quitRequested() true, or the test
// never ends. It may stop up to one frame away from the limit.
TEST(BotTest, AGameTimeLimitEndsAWindowsLoop) {
  BotGame g(1);
  app::Bot bot(*g.game);
  bot.setGameTimeLimit(1);
  while (!bot.quitRequested()) bot.step();
  EXPECT_NEAR(bot.summary().gameSeconds, 1, 1.0 / 60);
}

TEST(BotTest, TheSummaryNamesEveryFigure) {
  app::BotSummary s;
  s.newWords = 12;
  s.score = 480;
  s.coins = 17;
  s.boxes = 63;
  s.frames = 36000;
  s.gameSeconds = 600;
  s.wallSeconds = 0.25;
  // The entries are running totals, not words per minute: the tenth is 20 and the twentieth 40, so
  // each ten minutes added 20, the "20 20" expected below. Adding the entries up would give 65 and
  // 310.
  for (std::int64_t m = 1; m <= 20; ++m) s.wordsByMinute.push_back(m < 10 ? m : 2 * m);
  std::ostringstream out;
  app::printSummary(s, out);
  const std::string text = out.str();
  // The line break at the end of most pieces fixes where the figure stops, so a score of 4800
  // would not match.
  for (const char* piece : {"words found  12 new", "score        480\n", "coins        17\n",
                            "boxes        63 ", "frames       36000\n", "game time    600.00 s\n",
                            "wall time    0.25 s\n", "new words per 10 game minutes: 20 20\n"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << " in\n" << text;
}

}  // namespace
