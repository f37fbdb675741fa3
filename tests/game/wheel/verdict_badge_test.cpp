/*
 * Checks which of the word button's two marks, tick or cross, is active after a judgement. One
 * case writes colorKick by hand and calls showVerdict(); the other spells words into the slots and
 * clicks, so there the click itself has to lead to both the judging and the badge.
 */
#include "game/wheel/verdict_badge.h"

#include <gtest/gtest.h>

#include "game/state/keys.h"
#include "game/words/word_list_dictionary.h"
#include "tests/game/wheel/wheel_fixture.h"

namespace {

using wheel_test::WheelTest;

constexpr const char* kTick = "Canvas/Cabinet/WordButton/Tick";
constexpr const char* kCross = "Canvas/Cabinet/WordButton/Cross";

// The badge follows the judging's last outcome; a value that is neither keeps what it showed,
// as the cabinet's tint does.
TEST_F(WheelTest, TheWordButtonsBadgeFollowsTheLastVerdict) {
  load();
  auto& judge = obj("Main Camera").require<game::WordListDictionary>();
  auto& badge = obj("Canvas/Cabinet/WordButton").require<game::VerdictBadge>();
  EXPECT_FALSE(obj(kTick).activeSelf());
  EXPECT_FALSE(obj(kCross).activeSelf());
  struct Case {
    std::int32_t kick;
    bool tick, cross;
  };
  // The order matters because the scene is shared by the whole loop: 7 follows 0 and keeps the
  // cross, while -1 follows 1 and keeps the tick.
  for (const Case c : {Case{1, true, false}, Case{0, false, true}, Case{7, false, true},
                       Case{1, true, false}, Case{-1, true, false}, Case{0, false, true}}) {
    SCOPED_TRACE(c.kick);
    judge.colorKick = c.kick;
    badge.showVerdict();
    EXPECT_EQ(obj(kTick).activeSelf(), c.tick);
    EXPECT_EQ(obj(kCross).activeSelf(), c.cross);
  }
}

TEST_F(WheelTest, SubmittingAWordShowsItsVerdictOnTheButton) {
  t.store.setInt(game::keys::kScore, 100);
  load();
  auto& badge = obj(kWordButton).require<game::VerdictBadge>();
  EXPECT_EQ(badge.judge.get(), &obj("Main Camera"));
  struct Case {
    const char* letters;
    bool word;
  };
  for (const Case c : {Case{"HEN", true}, Case{"NFM", false}, Case{"TEA", true}}) {
    SCOPED_TRACE(c.letters);
    wheel().reLoad();
    t.runFor(1.5);  // the slots settle
    // Written after the wait, over whatever the slots settled on. Slots count from 1 and
    // characters from 0, so "HEN" puts H in Slot1.
    for (int k = 1; k <= 3; ++k) setLabel(letterOf(k), std::string(1, c.letters[k - 1]));
    ASSERT_TRUE(click(kWordButton));
    EXPECT_EQ(judge().colorKick, c.word ? 1 : 0);
    // The test runs no frame of its own after the click, so the badge must be right once click()
    // returns.
    EXPECT_EQ(obj(kTick).activeSelf(), c.word);
    EXPECT_EQ(obj(kCross).activeSelf(), !c.word);
    t.runFor(1.5);  // the marker hides after a second; the badge stays until the next verdict
    EXPECT_EQ(obj(kTick).activeSelf(), c.word);
    EXPECT_FALSE(obj("Canvas/Cabinet/RightMark").activeSelf());
  }
}

}  // namespace
