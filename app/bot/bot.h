#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/bot/bot_words.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/platform/client.h"

namespace app {

class LocalGame;

struct BotOptions {
  // At the menu, boxes are bought while fewer than this many are left (and play starts only
  // with at least one).
  std::int32_t lowBoxes = 20;
  // A word on the label that has made no progress for this long is sent off (and so cleared),
  // in game seconds.
  double stallSeconds = 12;
};

// What a bot run did, from the bot's start to now.
struct BotSummary {
  std::int64_t newWords = 0;     // words scored that the found-word list did not hold
  std::int64_t submissions = 0;  // taps of the word button
  std::int64_t cuts = 0;         // tiles the bot aimed at and cut
  std::int64_t boxPurchases = 0;
  std::int64_t adsClosed = 0;
  std::int32_t score = 0;  // the cumulative score, coins and boxes in the store now
  std::int32_t coins = 0;
  std::int32_t boxes = 0;
  std::int64_t frames = 0;  // host frames stepped, the standing-still ones included
  double gameSeconds = 0;
  double wallSeconds = 0;
  // New words found by the end of each whole game minute, cumulative.
  std::vector<std::int64_t> wordsByMinute;
};

// The summary in a few lines, for a person.
void printSummary(const BotSummary& summary, std::ostream& out);

// Autoplay of the slicing field through the pointer, as a player plays it: it looks at the
// world (where the tiles are, through the main camera, and what they and the labels show),
// and feeds pointer presses, moves and releases to the host between frames, exactly as a
// front end feeds a player's. At the menu it buys boxes when they run low, watches an
// advertisement for coins when it cannot pay for them, and starts play. In play it picks a
// word of the word list that the letters on the word label and the tiles in flight can make,
// cuts those tiles in order, taps the word button, and closes every advertisement that covers
// the screen.
//
// It is an engine::Client, so that a window can drive it and show its play; the player's own
// input is ignored then. Decisions depend only on the game's state, so a run with the same
// seed and store plays the same way.
class Bot : public engine::Client {
 public:
  // `game` must have started its first scene; it must outlive the bot.
  explicit Bot(LocalGame& game, BotOptions options = {});

  // Looks, feeds this frame's input, and steps the host by `realDelta`. Returns whether a game
  // frame ran (none while an advertisement covers the screen).
  bool step(double realDelta = engine::Time::kFixedFrame) override;
  // Steps headless frames until `gameSeconds` more of game time has passed. Returns false when
  // the game quit or stopped advancing (frames under an advertisement count no game time, and
  // the bot closes those, so a stop means something is wrong), true otherwise.
  bool playFor(double gameSeconds);

  // Makes quitRequested() true once this much game time has passed since the bot started, so
  // a window's loop ends there too; 0 plays on.
  void setGameTimeLimit(double gameSeconds) { limit_ = gameSeconds; }

  // The run so far.
  BotSummary summary() const;

  // engine::Client: the bot holds the pointer, so a player's input is dropped.
  void pointerDown(engine::Vec2) override {}
  void pointerMove(engine::Vec2) override {}
  void pointerUp(engine::Vec2) override {}
  void keyPressed(engine::Input::Key) override {}
  void scrolled(float) override {}
  void setScreenSize(engine::Vec2 size) override;
  engine::DrawList drawList() override;
  bool quitRequested() const override;

 private:
  struct Tile {
    engine::ObjectId id = 0;
    char letter = 0;     // 'a' to 'z'
    engine::Vec2 aim{};  // where to put the pointer for the next frame
  };

  // The scene's objects the bot looks at, found again after each scene load.
  struct SceneObjects {
    engine::Ref menu, cover, word, wordButton, playButton, buyButton, adButton, machine;
    // The first-run guide and its SKIP button; a scene without them plays on without.
    engine::Ref guide, guideSkip;
    bool valid() const;
  };

  void act();
  void syncFoundWords();
  bool findSceneObjects();
  void atGuide();
  void atMenu();
  void inPlay();
  void seeTiles();
  // The tile to cut next for the label's `prefix`, or -1.
  int chooseTile(const std::string& prefix);
  void plan(std::string& word, std::uint32_t used, int first, int depth, int& bestFirst,
            std::size_t& bestLength);

  void press(engine::Vec2 at);
  void release();
  void click(const engine::Ref& button);

  LocalGame& game_;
  BotOptions options_;
  BotWords words_;
  bool wordsReady_ = false;
  SceneObjects scene_;
  engine::ObjectId syncedJudge_ = 0;  // the judge whose found words were last read
  std::size_t syncedWords_ = 0;

  bool held_ = false;
  engine::Vec2 pointer_{};
  bool clicking_ = false;
  int wait_ = 0;          // frames to leave alone after an action, for its effect to show
  bool adTried_ = false;  // an advertisement was asked for at this visit of the menu
  engine::ObjectId target_ = 0;
  int targetFrames_ = 0;

  std::vector<Tile> tiles_;
  std::string prefix_;
  double prefixSince_ = 0;
  std::uint64_t seen_ = 0;  // what the last failed choice saw: nothing new, nothing to choose
  bool seenValid_ = false;

  double gameSeconds_ = 0;
  double limit_ = 0;
  std::int64_t frames_ = 0;
  double wallStart_ = 0;
  BotSummary counts_;
};

}  // namespace app
