#include "host/run_replay.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "app/local_game.h"
#include "engine/core/random.h"
#include "host/run_log.h"
#include "tests/support/bot_session.h"

namespace {

const host::ReplayAssets& assets() {
  static const host::ReplayAssets kAssets(WORDSLICE_SOURCE_ASSETS);
  return kAssets;
}

using Session = testing_support::BotSession;

std::string shown(const engine::StoreValue& v) {
  if (const auto* n = std::get_if<std::int32_t>(&v)) return std::to_string(*n);
  return '"' + std::get<std::string>(v) + '"';
}

// The keys whose values differ, "key: played then replayed", one a line.
std::string differences(const engine::StoreValues& played, const engine::StoreValues& replayed) {
  std::string out;
  for (const auto& [key, value] : played) {
    const auto it = replayed.find(key);
    if (it == replayed.end())
      out += key + ": " + shown(value) + " then none\n";
    else if (it->second != value)
      out += key + ": " + shown(value) + " then " + shown(it->second) + "\n";
  }
  for (const auto& [key, value] : replayed)
    if (!played.contains(key)) out += key + ": none then " + shown(value) + "\n";
  return out;
}

// What the server does with a player's runs: each replayed from the values the one before
// ended with, never from what the client says.
// One bot session serves every test that only reads it: playing it is most of their time.
const Session& botSession() {
  static const Session kSession(7, 180);
  return kSession;
}

TEST(RunReplay, ABotSessionReplaysRunByRunToTheEndEachRunClaimed) {
  const Session& session = botSession();
  ASSERT_GE(session.runs.size(), 3u) << "the bot plays at least one whole run of the field";
  engine::StoreValues values = session.start;
  for (std::size_t i = 0; i < session.runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1) + " of " + std::to_string(session.runs.size()) +
                 ", scene " + session.runs[i].start.scene);
    const host::RunLog run = host::RunLog::decode(session.runs[i].encode());
    EXPECT_EQ(run.encode(), session.runs[i].encode());
    ASSERT_EQ(run.start.valuesDigest, host::digestOf(values)) << "the runs chain";
    const host::ReplayResult replay = host::replayRun(run, values, assets());
    ASSERT_TRUE(replay.replayed) << replay.problem;
    EXPECT_EQ(replay.reached, run.claim);
    EXPECT_EQ(differences(session.ends[i], replay.endValues), "");
    values = replay.endValues;
  }
  EXPECT_EQ(values, session.game->store().allValues());
  EXPECT_GT(host::claimOf(values).score, 0);
}

TEST(RunReplay, ALongTimePlayersSessionReplaysFromTheirValues) {
  // A store with progress and a bought supply: the first run starts from these values.
  engine::StoreValues values{{"firsttime", 1},   {"BestScore", 990}, {"Coins", 250},
                             {"Box", 40},        {"guideSeen", 1},   {"numberOfWords", 2},
                             {"Wordz0", "sand"}, {"Wordz1", "tin"}};
  const Session session(11, 100, values);
  ASSERT_FALSE(session.runs.empty());
  for (const host::RunLog& run : session.runs) {
    ASSERT_EQ(run.start.valuesDigest, host::digestOf(values));
    const host::ReplayResult replay = host::replayRun(run, values, assets());
    ASSERT_TRUE(replay.replayed) << replay.problem;
    EXPECT_EQ(replay.reached, run.claim);
    values = replay.endValues;
  }
  EXPECT_EQ(values, session.game->store().allValues());
}

TEST(RunReplay, ARunFromOtherValuesEndsElsewhere) {
  const Session& session = botSession();
  ASSERT_FALSE(session.runs.empty());
  // The same input from a store with no boxes and no coins: nothing to play with.
  const host::RunLog& last = session.runs.back();
  engine::StoreValues poor{{"firsttime", 1}, {"guideSeen", 1}, {"Box", 0}, {"Coins", 0}};
  const host::ReplayResult replay = host::replayRun(last, poor, assets());
  ASSERT_TRUE(replay.replayed) << replay.problem;
  EXPECT_NE(replay.reached, last.claim);
}

// A game in memory played from the splash screen to the slicing field's menu, its runs caught.
struct MenuGame {
  std::unique_ptr<app::LocalGame> game;
  std::vector<host::RunLog> runs;
  MenuGame() {
    app::HostOptions options;
    options.echoLog = false;
    game = std::make_unique<app::LocalGame>(options);
    game->recordRuns([this](host::RunLog run) { runs.push_back(std::move(run)); });
    game->start("Splash");
    for (int i = 0; i < 400; ++i) game->step();  // the splash, the title, the menu
  }
};

TEST(RunReplay, TheServersProgressIsTakenAtTheNextSceneLoadAndTheRunsGoOnFromIt) {
  MenuGame menu;
  app::LocalGame& game = *menu.game;
  std::vector<host::RunLog>& runs = menu.runs;
  ASSERT_EQ(game.world().sceneName(), "Start");
  const std::size_t before = runs.size();

  const engine::StoreValues server{
      {"firsttime", 1}, {"guideSeen", 1}, {"BestScore", 500}, {"Coins", 90}, {"Box", 30}};
  game.adoptProgress(server, "Your progress was brought in line with the server's.");
  game.step();
  EXPECT_EQ(game.store().getInt("BestScore"), 500);
  EXPECT_EQ(game.store().getInt("Coins"), 90);
  EXPECT_EQ(game.world().sceneName(), "Start") << "the menu, loaded again";
  ASSERT_FALSE(game.log().notices().empty());
  EXPECT_EQ(game.log().notices().back(), "Your progress was brought in line with the server's.");
  EXPECT_EQ(runs.size(), before) << "the run the server's progress replaced is not sent";

  // A purchase at the menu, then the program ends: that run starts from the server's values.
  game.store().setInt("Coins", 80);
  game.step();
  game.finishRuns();
  ASSERT_EQ(runs.size(), before + 1);
  EXPECT_EQ(runs.back().start.valuesDigest, host::digestOf(server));
  EXPECT_EQ(runs.back().claim.coins, 80);
}

// The first progress a server takes must be values the runs after it start from: while the
// run being played has changed the store, it waits for that run's end and takes its place.
TEST(RunReplay, TheFirstProgressIsTheValuesNoRunHoldsChangesBeyond) {
  MenuGame menu;
  app::LocalGame& game = *menu.game;
  std::vector<host::RunLog>& runs = menu.runs;
  ASSERT_EQ(game.world().sceneName(), "Start");

  // Nothing changed since the menu was loaded again: the values as they are, at once.
  game.world().reloadScene();
  for (int i = 0; i < 5; ++i) game.step();
  std::vector<engine::StoreValues> taken;
  game.offerBaseline([&](engine::StoreValues values) { taken.push_back(std::move(values)); });
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], game.store().allValues());

  // A purchase at the menu, then the baseline is asked for: it comes when the run ends, with
  // the values it ended with, and that run is not handed over.
  game.store().setInt("Coins", 44);
  game.step();
  const std::size_t before = runs.size();
  game.offerBaseline([&](engine::StoreValues values) { taken.push_back(std::move(values)); });
  EXPECT_EQ(taken.size(), 1u);
  game.world().reloadScene();
  game.step();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(std::get<std::int32_t>(taken[1].at("Coins")), 44);
  EXPECT_EQ(runs.size(), before);

  // The next run starts from them.
  game.store().setInt("Coins", 40);
  game.step();
  game.finishRuns();
  ASSERT_EQ(runs.size(), before + 1);
  EXPECT_EQ(runs.back().start.valuesDigest, host::digestOf(taken[1]));
}

TEST(RunLogFormat, DigestsDependOnEveryKeyTypeAndValue) {
  const engine::StoreValues base{{"Coins", 5}, {"Wordz0", "sand"}};
  const std::vector<engine::StoreValues> others = {
      {{"Coins", 6}, {"Wordz0", "sand"}},
      {{"Coins", std::string("5")}, {"Wordz0", "sand"}},
      {{"Coins", 5}, {"Wordz0", "sanD"}},
      {{"Coins", 5}, {"Wordz1", "sand"}},
      {{"Coins", 5}},
      {},
  };
  for (const auto& other : others) EXPECT_NE(host::digestOf(base), host::digestOf(other));
  EXPECT_EQ(host::digestText(0x0123456789abcdefull), "0123456789abcdef");
}

// Runs queued by one version of the game are checked by a server of another: the digest of a
// store never changes. These are the digests the game has always given (negative numbers,
// lengths with bytes of zero between others, a key of over 65,535 bytes, an empty key).
TEST(RunLogFormat, TheDigestOfAStoreIsTheOneEveryVersionGives) {
  const std::vector<std::pair<engine::StoreValues, std::uint64_t>> cases = {
      {{}, 0xcbf29ce484222325ull},
      {{{"Coins", 5}, {"Wordz0", "sand"}}, 0xaecb8c48b96e1688ull},
      {{{"Coins", -1}, {"Coins2", 0x01000000}, {"Wordz256", std::string(300, 'q')}, {"", ""}},
       0x40a656cfc567374dull},
      {{{"k", 256}, {std::string(70000, 'x'), "y"}}, 0xd946b0a67aeb9a7full},
  };
  for (const auto& [values, digest] : cases)
    EXPECT_EQ(host::digestText(host::digestOf(values)), host::digestText(digest)) << values.size();
}

host::RunLog smallRun() {
  host::RunLog run;
  run.start.scene = "Splash";
  run.start.firstScene = "Splash";
  run.start.sessionStart = true;
  run.start.random = engine::SeededRandom(3).state();
  host::RunEvent frames;
  frames.kind = host::RunEvent::Kind::Frames;
  frames.count = 30;
  run.events.push_back(frames);
  host::RunEvent down;
  down.kind = host::RunEvent::Kind::Down;
  down.position = {270, 480};
  run.events.push_back(down);
  host::RunEvent key;
  key.kind = host::RunEvent::Kind::Key;
  key.key = engine::Input::Key::Escape;
  run.events.push_back(key);
  run.start.safeArea = {0, 141, 0, 102};  // a phone's notch and home bar
  run.start.keyboardUsed = true;
  run.start.canQuit = false;
  run.start.canVibrate = true;
  host::RunEvent turned;
  turned.kind = host::RunEvent::Kind::SafeArea;
  turned.insets = {141, 0, 141, 63};
  run.events.push_back(turned);
  run.events.push_back(frames);
  return run;
}

TEST(RunLogFormat, ADamagedOrDoctoredRunIsRefusedWithWhatIsWrong) {
  const std::string good = smallRun().encode();
  EXPECT_EQ(host::RunLog::decode(good), smallRun());
  host::RunLog notchless = smallRun();
  notchless.start.safeArea.top = -1;
  auto withPointer = [](float x) {
    host::RunLog run = smallRun();
    run.events[1].position.x = x;
    return run.encode();
  };
  std::string badKey = smallRun().encode();
  // The key event is the only byte 0x04 followed by the key's index 1 (escape): make it 99.
  badKey[badKey.rfind(std::string("\x04\x01", 2)) + 1] = 99;
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "does not begin as a run"},
      {"another file", "PK\x03\x04 not a run at all", "does not begin as a run"},
      {"a later format", std::string("WSRUN\x04", 6), "format 4"},
      {"a safe area out of the screen", notchless.encode(), "not a screen's safe area"},
      {"cut short", good.substr(0, good.size() / 2), "ends inside"},
      {"bytes after the end", good + "x", "bytes after its end"},
      {"a pointer far off screen", withPointer(1e7f), "far outside any screen"},
      {"a pointer that is not a number", withPointer(std::numeric_limits<float>::quiet_NaN()),
       "not a number"},
      {"an unknown key", badKey, "no known key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      host::RunLog::decode(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const host::RunFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A run queued by the game before it knew of safe areas (format 2) is still read, as a run
// with none; a safe-area event in one is not a run of that format.
TEST(RunLogFormat, ARunOfTheFormatBeforeSafeAreasIsReadAsOneWithNone) {
  host::RunLog run = smallRun();
  run.start.safeArea = {};
  run.start.keyboardUsed = false;
  run.start.canQuit = true;
  run.start.canVibrate = false;
  std::erase_if(run.events,
                [](const host::RunEvent& e) { return e.kind == host::RunEvent::Kind::SafeArea; });
  std::string bytes = run.encode();
  // The start's screen size, then its safe area, the keyboard's use, that it can quit and not
  // buzz: the format 2 has the size only.
  const float screen[2] = {540, 960};
  const std::string sizeAndInsets =
      std::string(reinterpret_cast<const char*>(screen), sizeof screen) + std::string(17, '\0') +
      '\x01' + '\0';
  const std::size_t at = bytes.find(sizeAndInsets);
  ASSERT_NE(at, std::string::npos);
  bytes.erase(at + sizeof screen, 19);
  ASSERT_EQ(bytes[5], 3);
  bytes[5] = 2;
  EXPECT_EQ(host::RunLog::decode(bytes), run);

  host::RunEvent turned;
  turned.kind = host::RunEvent::Kind::SafeArea;
  run.events.insert(run.events.begin(), turned);
  std::string withEvent = run.encode();
  withEvent.erase(withEvent.find(sizeAndInsets) + sizeof screen, 19);
  withEvent[5] = 2;
  EXPECT_THROW(host::RunLog::decode(withEvent), host::RunFormatError);
}

TEST(RunLogFormat, MoreEventsThanTheLimitAreRefusedAsTooLargeBeforeAnyIsRead) {
  host::RunLog run = smallRun();
  run.events.resize(host::RunLog::kMaxEvents + 1, run.events.front());
  EXPECT_THROW(host::RunLog::decode(run.encode()), host::RunTooLargeError);
  run.events.resize(host::RunLog::kMaxEvents);
  EXPECT_EQ(host::RunLog::decode(run.encode()).events.size(), host::RunLog::kMaxEvents);
}

TEST(RunLogFormat, TheLimitsCountFramesAndTheirTime) {
  host::RunLog run = smallRun();
  EXPECT_EQ(run.frames(), 60);
  EXPECT_NEAR(run.seconds(), 1.0, 1e-9);
  run.events[0].count = 3600 * 60 + 60;
  run.events[0].micros = 16667;
  EXPECT_GT(run.seconds(), host::RunLog::kMaxGameSeconds);
  run.events[0].count = static_cast<std::uint32_t>(host::RunLog::kMaxFrames);
  const host::ReplayResult replay = host::replayRun(run, {}, assets());
  EXPECT_FALSE(replay.replayed);
  EXPECT_NE(replay.problem.find("more frames"), std::string::npos);
}

}  // namespace
