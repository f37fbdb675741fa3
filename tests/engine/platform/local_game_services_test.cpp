/*
 * Checks the game services that keep scores and achievements on the device, with no server behind
 * them. Each test builds the services over the fixture's queue, log, records and settable clock,
 * then compares callbacks, stored records and the screens' text. Completion callbacks travel
 * through the queue, so a test must drain it before it can see them, while records and screens are
 * read straight after the call. The last tests cover a database that refuses writes and the choice
 * of the default player name.
 */
#include "engine/platform/local_game_services.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/sqlite_service_records.h"
#include "engine/render/draw_list.h"

namespace engine {
namespace {

using Screen = LocalGameServices::Screen;

// Noon, 24 December 2026, UTC: the same date in every time zone but the farthest ones.
constexpr std::int64_t kNoon = 1798113600;
const Vec2 kScreen{540, 960};

// The services made in a test body use these members and the clock callback captures the fixture,
// so the fixture has to outlive them. As locals of the test body they are destroyed first. Records
// filled in before the services are made stand for what earlier play left behind.
struct LocalGameServicesTest : testing::Test {
  MainQueue queue;
  Log log;
  ServiceRecords records;
  std::int64_t clock = kNoon;

  LocalGameServicesTest() { log.setEcho(false); }

  LocalGameServices::Options options() {
    LocalGameServices::Options o;
    o.player = "ana";
    o.leaderboards = {{"board", "BEST SCORES"}};
    o.achievements = {{"a1", "First", "Reach 50"}, {"a2", "Second", "Reach 100"}};
    // Reads the member at each call, so a test that changes `clock` later would change the time
    // the services see.
    o.clock = [this] { return clock; };
    return o;
  }
  // Stands for the point between frames where the game runs queued callbacks. Until it is called,
  // a test can show that nothing completed inside the request itself.
  void deliver() {
    queue.drain([](auto& call) { call(); });
  }
  // Collects the drawn strings in draw order and skips items of other kinds, so the tests depend
  // on wording and not on layout or colours.
  std::vector<std::string> texts(const LocalGameServices& games) {
    DrawList list;
    list.screenSize = kScreen;
    games.appendOverlay(list);
    std::vector<std::string> out;
    for (const DrawItem& item : list.items)
      if (item.kind == DrawItem::Kind::Text) out.push_back(item.text);
    return out;
  }
};

struct SignInCase {
  // Becomes the suffix of the test's name, so it must be unique in its suite and hold only
  // letters, digits and underscores.
  const char* name;
  bool fails;
  bool startSignedIn;
  // Expected before any sign-in: true only when the profile starts signed in and is not set to
  // fail. The "Fails" case asks for a signed-in start and still begins signed out.
  bool signedInAtStart;
  bool outcome;
};

class LocalSignIn : public LocalGameServicesTest, public testing::WithParamInterface<SignInCase> {};

TEST_P(LocalSignIn, CompletesBetweenFramesWithTheProfilesOutcome) {
  const SignInCase& c = GetParam();
  auto o = options();
  o.signInFails = c.fails;
  o.startSignedIn = c.startSignedIn;
  LocalGameServices games(queue, log, records, o);
  EXPECT_EQ(games.isSignedIn(), c.signedInAtStart);
  std::vector<bool> calls;
  games.signIn([&](bool ok) { calls.push_back(ok); });
  EXPECT_TRUE(calls.empty()) << "never inside the call";
  EXPECT_EQ(games.isSignedIn(), c.signedInAtStart);
  deliver();
  // Comparing the whole list also proves that the callback ran exactly once. The state changes
  // along with the delivery, not at the request.
  EXPECT_EQ(calls, std::vector<bool>{c.outcome});
  EXPECT_EQ(games.isSignedIn(), c.outcome);
  // Signing out needs no delivery: the state is checked with the queue left undrained.
  games.signOut();
  EXPECT_FALSE(games.isSignedIn());
}

INSTANTIATE_TEST_SUITE_P(Profile, LocalSignIn,
                         testing::Values(SignInCase{"SignedInAlready", false, true, true, true},
                                         SignInCase{"StartsSignedOut", false, false, false, true},
                                         SignInCase{"Fails", true, true, false, false},
                                         SignInCase{"FailsFromSignedOut", true, false, false,
                                                    false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LocalGameServicesTest, ReportsAreKeptOnlyWhileSignedInAndCompleteLater) {
  auto o = options();
  o.startSignedIn = false;
  LocalGameServices games(queue, log, records, o);
  std::vector<bool> done;
  auto record = [&](bool ok) { done.push_back(ok); };

  games.reportScore(40, "board", record);
  games.reportProgress("a1", 100.0, record);
  EXPECT_TRUE(done.empty());
  deliver();
  // Reports made while signed out still complete, with false, so a caller waiting on one is not
  // left hanging.
  EXPECT_EQ(done, (std::vector<bool>{false, false}));
  EXPECT_TRUE(records.scores("board").empty());
  EXPECT_FALSE(records.unlockedAt("a1", "ana").has_value());

  games.signIn({});
  deliver();
  // Drops the two false results, so that the next comparison sees only the reports made after
  // signing in.
  done.clear();
  games.reportScore(-5, "board", record);
  games.reportProgress("a1", 100.0, record);
  games.reportProgress("a2", 99.9, record);  // not all of it: nothing is kept
  games.reportScore(7, "board", {});         // an empty callback is fine
  deliver();
  // Four reports but three results, since the last had no callback. The 99.9 report succeeds
  // although it unlocks nothing.
  EXPECT_EQ(done, (std::vector<bool>{true, true, true}));
  // A player has one row: after -5 and then 7, only the 7 is listed.
  EXPECT_EQ(records.scores("board"), (std::vector<ServiceRecords::Score>{{"ana", 7, kNoon}}));
  EXPECT_EQ(records.unlockedAt("a1", "ana"), kNoon);
  EXPECT_FALSE(records.unlockedAt("a2", "ana").has_value());
}

TEST_F(LocalGameServicesTest, TheLeaderboardScreenListsRankNameScoreAndDateAndMarksThePlayer) {
  // One day (86400 s) before noon on the 24th, which the screen must show as 2026-12-23.
  records.reportScore("board", "bo", 900, kNoon - 86400);
  records.reportScore("board", "cy", 20, kNoon);
  LocalGameServices games(queue, log, records, options());
  games.reportScore(120, "board", {});
  EXPECT_FALSE(games.screenShowing());
  EXPECT_TRUE(games.screenLines().empty());
  EXPECT_TRUE(texts(games).empty()) << "nothing is drawn while no screen shows";

  games.showLeaderboard("board");
  EXPECT_EQ(games.screen(), Screen::Leaderboard);
  // The 120 ranks between 900 and 20 though nothing was delivered: the score is in the records as
  // soon as it is reported, and only its callback waits.
  EXPECT_EQ(games.screenLines(),
            (std::vector<std::string>{"BEST SCORES", "Signed in as ana", "1. bo 900 2026-12-23",
                                      "2. ana 120 2026-12-24 (you)", "3. cy 20 2026-12-24"}));
  // Drawn rows are split into separate texts, so "1." and "bo" are looked up on their own, and the
  // mark follows the name here instead of ending the row.
  const auto drawn = texts(games);
  for (const char* text : {"BEST SCORES", "1.", "bo", "900", "ana (you)", "2026-12-23", "CLOSE"})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end()) << text;
}

TEST_F(LocalGameServicesTest, ALongLeaderboardShowsTheBestAndThePlayersOwnRow) {
  // Scores run from 1000 down to 986, so the player's 3 comes 16th, below the rows shown.
  for (int i = 0; i < 15; ++i) records.reportScore("board", "p" + std::to_string(i), 1000 - i, 1);
  records.reportScore("board", "ana", 3, 1);
  LocalGameServices games(queue, log, records, options());
  games.showLeaderboard("board");
  const auto lines = games.screenLines();
  // Title and sign-in line, then the best rows, then the player's own. An assertion that stops the
  // test, because the lines are indexed next.
  ASSERT_EQ(lines.size(), 2 + LocalGameServices::kRowsShown + 1);
  EXPECT_EQ(lines[2], "1. p0 1,000 1970-01-01") << "digits grouped, as on the menus";
  EXPECT_EQ(lines.back(), "16. ana 3 1970-01-01 (you)");
}

TEST_F(LocalGameServicesTest, AnEmptyOrUnknownLeaderboardSaysSo) {
  auto o = options();
  o.startSignedIn = false;
  LocalGameServices games(queue, log, records, o);
  // This id is not among the options, so the title falls back to the id itself.
  games.showLeaderboard("other");
  EXPECT_EQ(games.screenLines(),
            (std::vector<std::string>{"LEADERBOARD other", "Not signed in", "No scores yet"}));
}

TEST_F(LocalGameServicesTest, TheAchievementsScreenShowsEachLockedOrUnlockedWithItsDate) {
  LocalGameServices games(queue, log, records, options());
  games.reportProgress("a2", 100.0, {});
  games.showAchievements();
  EXPECT_EQ(games.screen(), Screen::Achievements);
  EXPECT_EQ(games.screenLines(),
            (std::vector<std::string>{"ACHIEVEMENTS", "Signed in as ana", "First: Reach 50: locked",
                                      "Second: Reach 100: unlocked 2026-12-24"}));
  const auto drawn = texts(games);
  for (const char* text : {"First", "Reach 50", "locked", "Second", "unlocked 2026-12-24"})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end()) << text;
}

TEST_F(LocalGameServicesTest, AnotherPlayersUnlocksAreNotThisPlayers) {
  records.unlock("a1", "bo", kNoon);
  LocalGameServices games(queue, log, records, options());
  games.showAchievements();
  // Index 2 is the first achievement, after the title and the sign-in line.
  EXPECT_EQ(games.screenLines()[2], "First: Reach 50: locked");
}

struct PressCase {
  const char* name;
  // Height counts upwards: 1.5 gives a point half a button height above the top edge, and -0.2 one
  // a fifth of the width left of the button.
  float x, y;  // as fractions of the close button: inside is 0 to 1
  bool closes;
};

class ScreenPress : public LocalGameServicesTest, public testing::WithParamInterface<PressCase> {};

TEST_P(ScreenPress, OnlyTheCloseButtonClosesTheScreenAndEveryPressIsTaken) {
  const PressCase& c = GetParam();
  LocalGameServices games(queue, log, records, options());
  const ScreenRect close = LocalGameServices::closeButton(kScreen);
  const Vec2 point{close.x + close.w * c.x, close.y + close.h * c.y};
  // The same point is pressed before and after a screen opens, so only the open screen can account
  // for the different answer.
  EXPECT_FALSE(games.pressOverlay(point, kScreen)) << "no screen: the press is the game's";
  games.showAchievements();
  EXPECT_TRUE(games.pressOverlay(point, kScreen));
  EXPECT_EQ(games.screenShowing(), !c.closes);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenPress,
                         testing::Values(PressCase{"Middle", 0.5f, 0.5f, true},
                                         PressCase{"Corner", 0.02f, 0.98f, true},
                                         PressCase{"LeftOfIt", -0.2f, 0.5f, false},
                                         PressCase{"AboveIt", 0.5f, 1.5f, false},
                                         PressCase{"TopOfTheScreen", 0.5f, 12.0f, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LocalGameServicesTest, TheBackKeyClosesEitherScreen) {
  LocalGameServices games(queue, log, records, options());
  games.showLeaderboard("board");
  games.back();
  EXPECT_FALSE(games.screenShowing());
  games.showAchievements();
  games.back();
  EXPECT_EQ(games.screen(), Screen::None);
}

TEST_F(LocalGameServicesTest, AReportThatCannotBeSavedIsLoggedAndStillKept) {
  // Declared outside the inner block so that the database outlives the records and services that
  // use it.
  const auto store = engine::SqliteStore::open(":memory:").store;
  {
    engine::SqliteServiceRecords onFile(*store);
    // The file loses its tables after they were read: every write now fails.
    ASSERT_EQ(sqlite3_exec(store->database(),
                           "DROP TABLE leaderboard_scores; DROP TABLE achievements_unlocked",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    LocalGameServices games(queue, log, onFile, options());
    std::optional<bool> done;
    games.reportScore(30, "board", [&](bool ok) { done = ok; });
    games.reportProgress("a1", 100.0, {});
    deliver();
    // An unset optional never equals true, so this also proves the callback ran. A failed save
    // does not turn the result to false.
    EXPECT_EQ(done, true);
    EXPECT_EQ(onFile.scores("board").size(), 1u) << "kept for this run";
    EXPECT_TRUE(onFile.unlockedAt("a1", "ana").has_value());
    // One line for each failed save, in report order, so the first must name the scores table.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("Game services: "), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("leaderboard_scores"), std::string::npos) << log.lines()[0];
  }
}

TEST(SystemUserName, IsTheUsersNameOrPlayer) {
  const std::string name = LocalGameServices::systemUserName();
  EXPECT_FALSE(name.empty());
  // With USER unset or empty the name depends on the machine, so only its not being empty is
  // checked.
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
    EXPECT_EQ(name, user);
  }
}

}  // namespace
}  // namespace engine
