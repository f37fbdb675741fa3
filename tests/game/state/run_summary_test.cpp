#include "game/state/run_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/state/keys.h"
#include "tests/game/field/field_fixture.h"
#include "tests/game/wheel/wheel_fixture.h"

namespace {

using game::RunRecord;
using game::RunSummary;
using Verdict = RunRecord::Verdict;

constexpr std::string_view kList =
    "tea\neat\nate\nmeat\nteam\nmate\ntame\nmeta\nbee\nbe\nb\nzoo\nrev\nso\nos\n";

struct LineCase {
  const char* name;
  RunRecord::Submission sent;
  std::string expected;
};

class CouldHaveLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CouldHaveLine, SaysWhatTheSameLettersCouldHaveMade) {
  const game::WordList list(kList);
  const game::WordFinder finder(list);
  EXPECT_EQ(RunSummary::couldHaveLine(finder, GetParam().sent), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Submissions, CouldHaveLine,
    ::testing::Values(
        // Letters that spell more than the word sent: the longest words, at most three.
        LineCase{"LongerWordsThere",
                 {"tea", "TEAM", Verdict::newWord},
                 "tea: could have made mate, meat, meta"},
        // The word itself is never offered back; anagrams of it are "also" there.
        LineCase{"AlreadyLongest",
                 {"team", "TEAM", Verdict::newWord},
                 "team: already the longest; also mate, meat, meta"},
        LineCase{"AlreadyHad",
                 {"so", "SO", Verdict::alreadyFound},
                 "so (had it): already the longest; also os"},
        // Only shorter words beside it are no news.
        LineCase{"OnlyShorterBeside", {"bee", "BEE", Verdict::newWord}, "bee: already the longest"},
        LineCase{"NothingElse", {"zoo", "ZOO", Verdict::newWord}, "zoo: already the longest"},
        // A word that is not one: what its letters did spell, or that they spell nothing.
        LineCase{"InvalidWithWords",
                 {"aet", "AET", Verdict::notAWord},
                 "aet (not a word): could have made ate, eat, tea"},
        LineCase{"InvalidShorterOnly",
                 {"ebx", "EBX", Verdict::notAWord},
                 "ebx (not a word): could have made be"},
        LineCase{"InvalidNoWord",
                 {"qxz", "QXZ", Verdict::notAWord},
                 "qxz (not a word): no word in these letters"},
        // Repeated letters count: one E is not two.
        LineCase{"RepeatsCount",
                 {"eb", "EB", Verdict::notAWord},
                 "eb (not a word): could have made be"}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(RunSummaryFigures, EachKindShowsItsOwnFigures) {
  RunRecord::Figures f;
  f.words = 2;
  f.points = 70;
  f.best = "meat";
  f.bestPoints = 40;
  f.tiles = 9;
  f.coins = 1;
  f.rounds = 4;
  EXPECT_EQ(RunSummary::figuresText(RunRecord::Kind::field, f),
            "Words found: 2\nPoints: 70\nBest word: meat (40)\nTiles cut: 9\nCoins caught: 1");
  EXPECT_EQ(RunSummary::figuresText(RunRecord::Kind::wheel, f),
            "Words found: 2   Points: 70\nBest word: meat (40)   Rounds: 4");
  EXPECT_EQ(RunSummary::figuresText(RunRecord::Kind::wheel, {}),
            "Words found: 0   Points: 0\nBest word: none   Rounds: 0");
}

TEST(RunSummaryCaption, SaysWhenNotEverySubmissionIsShown) {
  EXPECT_EQ(RunSummary::captionText(0, 0), "No word was sent in this run.");
  EXPECT_EQ(RunSummary::captionText(3, 3), "Words you could have made");
  EXPECT_EQ(RunSummary::captionText(3, 25), "Could have made (last 3 of 25)");
  EXPECT_EQ(RunSummary::captionText(10, 12500), "Could have made (last 10 of 12,500)");
}

// ---- on the real scenes --------------------------------------------------------------------

using field_test::FieldTest;
constexpr const char* kFieldPanel = "Canvas/PlayMenu/Summary";

TEST_F(FieldTest, APlayedRunEndsIntoTheSummaryAndOneTapDismissesIt) {
  t.store.setInt(game::keys::kGuideSeen, 1);  // the menu, not the first-run guide, comes back
  load();
  EXPECT_FALSE(obj(kFieldPanel).activeInHierarchy());  // nothing has ended
  t.store.setInt(game::keys::kBox, 2);
  machine().playGame();
  t.frame();
  EXPECT_TRUE(RunRecord(t.store, RunRecord::Kind::field).playing());

  // The word label holds the cut letters; sending them records the word with its letters.
  obj("Canvas/Hud/Word").require<engine::Text>().setText("TEAM");
  machine().wordify();
  obj("Canvas/Hud/Word").require<engine::Text>().setText("TAEM");
  machine().wordify();
  machine().wordify();  // nothing cut: not kept

  t.store.setInt(game::keys::kBox, 0);
  machine().checkBox();  // the boxes ran out: the run ends and the scene reloads
  t.frame();
  ASSERT_TRUE(obj(kFieldPanel).activeInHierarchy());
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Figures"),
            "Words found: 1\nPoints: 40\nBest word: team (40)\nTiles cut: 0\nCoins caught: 0");
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Caption"), "Words you could have made");
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Line1"),
            "team: already the longest; also mate, meat, tame");
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Line2"),
            "taem (not a word): could have made mate, meat, tame");
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Line3"), "");

  // It shows again after another start of the scene (a restart reads the same store)...
  t.w().reloadScene();
  t.frame();
  EXPECT_TRUE(obj(kFieldPanel).activeInHierarchy());
  // ...until the player taps it away: not at once, since a run ends in the middle of a swipe
  // whose release must not close it unread, but once the summary has been up a moment.
  EXPECT_FALSE(click(kFieldPanel));
  t.frames(static_cast<int>(RunSummary::kTapGraceSeconds * 60) - 2);
  EXPECT_FALSE(click(kFieldPanel));
  EXPECT_TRUE(obj(kFieldPanel).activeInHierarchy());
  t.frames(2);
  EXPECT_TRUE(click(kFieldPanel));
  t.frame();
  EXPECT_FALSE(obj(kFieldPanel).activeInHierarchy());
  EXPECT_FALSE(RunRecord(t.store, RunRecord::Kind::field).ended());
  t.w().reloadScene();
  t.frame();
  EXPECT_FALSE(obj(kFieldPanel).activeInHierarchy());
}

TEST_F(FieldTest, ALongRunShowsItsLastSubmissionsOldestFirst) {
  t.store.setInt(game::keys::kGuideSeen, 1);  // the menu, not the first-run guide, comes back
  RunRecord record(t.store, RunRecord::Kind::field);
  record.begin();
  for (int i = 0; i < 25; ++i)
    record.addSubmission(i % 2 == 0 ? "tea" : "xq", i % 2 == 0 ? "TEA" : "XQ",
                         i % 2 == 0 ? Verdict::alreadyFound : Verdict::notAWord, 0);
  record.addSubmission("meat", "MEAT", Verdict::newWord, 40);
  record.end();
  load();
  ASSERT_TRUE(obj(kFieldPanel).activeInHierarchy());
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Caption"), "Could have made (last 10 of 26)");
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Line1"),
            "tea (had it): already the longest; also ate, eat, eta");
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Line2"), "xq (not a word): no word in these letters");
  EXPECT_EQ(label("Canvas/PlayMenu/Summary/Box/Line10"),
            "meat: already the longest; also mate, tame, team");
}

using wheel_test::WheelTest;
constexpr const char* kWheelPanel = "Canvas/EndMenu/Summary";

TEST_F(WheelTest, TheEndMenuShowsTheWheelsRunAndNewGameStartsAnother) {
  t.store.setInt(game::keys::kScore, 100);
  game::RunRecord(t.store, RunRecord::Kind::wheel).begin();
  load();
  EXPECT_FALSE(obj("Canvas/EndMenu").activeInHierarchy());
  click("Canvas/PullButton");
  t.frames(120);  // the slots stop spinning
  for (int k = 1; k <= 3; ++k) setLabel(letterOf(k), std::string(1, "SNO"[k - 1]));
  ASSERT_TRUE(interactable(kWordButton));
  click(kWordButton);
  t.frame();

  // Nothing lowers the wheel score; an edited store ends the game at the next pull.
  t.store.setInt(game::keys::kScore, 0);
  click("Canvas/PullButton");
  t.frame();
  ASSERT_TRUE(obj(kWheelPanel).activeInHierarchy());
  EXPECT_EQ(label("Canvas/EndMenu/Summary/Figures"),
            "Words found: 0   Points: 0\nBest word: none   Rounds: 1");
  EXPECT_EQ(label("Canvas/EndMenu/Summary/Line1"), "sno (not a word): could have made son");

  click("Canvas/EndMenu/NewGameButton");  // starting again forgets the summary
  t.frame();
  EXPECT_TRUE(RunRecord(t.store, RunRecord::Kind::wheel).playing());
  EXPECT_EQ(t.w().sceneName(), "Start");
}

}  // namespace
