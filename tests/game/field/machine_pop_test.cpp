#include "game/field/machine_pop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string_view>

#include "engine/physics/body.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/daily/daily_challenge.h"
#include "game/field/letter_tile.h"
#include "game/state/keys.h"
#include "game/state/run_record.h"
#include "tests/game/field/field_fixture.h"

namespace {

using field_test::FieldTest;
namespace keys = game::keys;

TEST_F(FieldTest, FreshStoreMenuStateWritesDefaultsAndLaunchesNothing) {
  load();
  EXPECT_EQ(stored(keys::kBox), 100);
  EXPECT_EQ(stored(keys::kCoins), 10);
  EXPECT_EQ(stored(keys::kFirstTime), 1);
  EXPECT_EQ(label("Canvas/Hud/Coins"), "Coins: 10");
  EXPECT_EQ(label("Canvas/PausePanel/Coins"), "Coins: 10");
  EXPECT_EQ(label("Canvas/PlayMenu/Score"), "Your Score: 0");
  EXPECT_EQ(label("Canvas/PlayMenu/Boxes"), "Boxes: 100");
  // A new player meets the first-run guide over the field, the menu put away behind it; it
  // launches nothing, and neither does the menu once the guide is skipped.
  EXPECT_TRUE(obj("Canvas/Guide").activeSelf());
  EXPECT_FALSE(obj("Canvas/PlayMenu").activeSelf());
  EXPECT_FALSE(obj("Canvas/Boxestext").activeSelf());
  // In play the first launch comes at 3 s and the seventh at 12 s, so 13 s without a tile shows
  // that the schedule is not running.
  t.runFor(13);
  EXPECT_TRUE(t.w().findAllWithTag("letter").empty());
  ASSERT_TRUE(click("Canvas/Guide/Skip"));
  EXPECT_TRUE(obj("Canvas/PlayMenu").activeSelf());
  t.runFor(13);
  EXPECT_TRUE(t.w().findAllWithTag("letter").empty());
  EXPECT_EQ(stored(keys::kBox), 100);
}

TEST_F(FieldTest, LaterStartsDoNotWriteDefaultsAgain) {
  t.store.setInt(keys::kFirstTime, 1);
  t.store.setInt(keys::kBox, 5);
  load();
  EXPECT_EQ(stored(keys::kBox), 5);
  EXPECT_EQ(stored(keys::kCoins), 0);
}

TEST_F(FieldTest, LaunchScheduleSlotsAndTemplates) {
  // Has to be set before load(), as the scene chooses between play and menu when it starts.
  game::MachinePop::playNow = 1;
  load();
  EXPECT_FALSE(obj("Canvas/PlayMenu").activeSelf());
  EXPECT_TRUE(obj("Canvas/Boxestext").activeSelf());
  struct Launch {
    int frame;
    engine::ObjectId id;
    std::size_t slot;
    bool twoTable;
  };
  std::vector<Launch> launches;
  // The id last seen in each slot, 0 before the first tile. Comparing ids finds a launch even when
  // a slot is reused.
  std::vector<engine::ObjectId> seen(3, 0);
  const int startFrame = static_cast<int>(t.w().time().frameCount());
  // Twelve seconds at 60 frames each, with two frames to spare so that the launches at 12 s fall
  // inside.
  for (int f = 0; f < 12 * 60 + 2; ++f) {
    t.frame();
    const auto& slots = machine().Letterz;
    for (std::size_t s = 0; s < 3; ++s) {
      if (slots[s].id() != seen[s]) {
        seen[s] = slots[s].id();
        engine::Object* tile = slots[s].get();
        ASSERT_NE(tile, nullptr);
        launches.push_back({static_cast<int>(t.w().time().frameCount()) - startFrame, tile->id(), s,
                            tile->get<game::letter1>() != nullptr});
      }
    }
  }
  // Two launches in one frame come in creation order.
  std::sort(launches.begin(), launches.end(),
            [](const Launch& a, const Launch& b) { return a.id < b.id; });
  // The clock starts at the first frame of the scene: launches at 3, 4, 6, 8, 9, 12 s.
  const int expectedSeconds[] = {3, 4, 6, 8, 9, 12, 12};
  const bool expectedTwo[] = {false, true, false, true, false, false, true};
  ASSERT_EQ(launches.size(), 7u);
  for (std::size_t i = 0; i < launches.size(); ++i) {
    EXPECT_NEAR(launches[i].frame / 60.0, expectedSeconds[i], 1.5 / 60) << "launch " << i;
    // Both kinds of launch fill the same three slots in turn, so the seven tiles go to 0, 1, 2, 0,
    // 1, 2, 0.
    EXPECT_EQ(launches[i].slot, i % 3) << "launch " << i;
    EXPECT_EQ(launches[i].twoTable, expectedTwo[i]) << "launch " << i;
  }
}

TEST_F(FieldTest, LaunchPositionAndPushBySide) {
  struct Case {
    std::int32_t side;
    std::int32_t pushDraw;  // what the random source gives for the push
    std::int32_t push;
  };
  // Tiles from the right are pushed left and tiles from the left are pushed right, back towards
  // the middle, while sides -2 and 2 get no push. For those two, 99 is a filler that is not
  // queued.
  const Case cases[] = {{6, -7, -7}, {3, -3, -3}, {-7, 2, 2}, {-3, 6, 6}, {2, 99, 0}, {-2, 99, 0}};
  for (const Case& c : cases) {
    game::MachinePop::playNow = 0;
    load();
    t.random.pushInt(c.side);
    if (c.push != 0) t.random.pushInt(c.pushDraw);
    machine().Pop();
    engine::Object& tile = *machine().Letterz[0];
    // Tiles are destroyed below -10, so one launched at exactly -10 is not removed at the start.
    EXPECT_EQ(tile.position(), (engine::Vec3{static_cast<float>(c.side), -10, 0})) << c.side;
    EXPECT_EQ(tile.parent(), &obj("Letters"));
    EXPECT_EQ(machine().randomSideForce, c.push) << c.side;
    const engine::Vec3 v = tile.require<engine::Body>().velocity;
    EXPECT_EQ(v, (engine::Vec3{static_cast<float>(c.push), 17, 0})) << "mass 1";
    EXPECT_EQ(machine().letteradder, 1);
  }
}

TEST_F(FieldTest, PopTwoDecidesItsPushBySide2Only) {
  load();
  // A side that would push to the left if PopTwo read it; PopTwo's own side of -5 gives a push to
  // the right, 4.
  machine().randomSide = 6;
  t.random.pushInt(-5);  // side of PopTwo: left
  t.random.pushInt(4);   // its push
  machine().PopTwo();
  EXPECT_EQ(machine().randomSide2, -5);
  EXPECT_EQ(machine().randomSideForce2, 4);
  EXPECT_EQ(machine().randomSide, 6);
  EXPECT_EQ(machine().randomSideForce, 0);
}

TEST_F(FieldTest, BoxCheckEndsPlayOnlyAtExactlyZero) {
  game::MachinePop::playNow = 1;
  t.store.setInt(keys::kFirstTime, 1);
  t.store.setInt(keys::kGuideSeen, 1);  // the menu, not the first-run guide, comes back
  // Two boxes allow one payment that leaves play running, 2 to 1, and one that ends it, 1 to 0.
  t.store.setInt(keys::kBox, 2);
  load();
  machine().Pop();
  t.frame();  // the tile starts, pays and checks
  EXPECT_EQ(stored(keys::kBox), 1);
  EXPECT_EQ(label("Canvas/Boxestext/BoxesLeft"), "Boxes: 1");
  EXPECT_EQ(game::MachinePop::playNow, 1);
  machine().Pop();
  t.frame();
  EXPECT_EQ(stored(keys::kBox), 0);
  EXPECT_EQ(game::MachinePop::playNow, 0);
  EXPECT_TRUE(t.w().sceneLoadPending());
  t.frame();
  EXPECT_TRUE(obj("Canvas/PlayMenu").activeSelf()) << "the scene reloads into its menu";
}

TEST_F(FieldTest, PlayShowsTheStoredBoxCountFromItsFirstFrame) {
  // The first tile pays its box three seconds into play; the count is right before that.
  for (const std::int32_t boxes : {100, 7, 1}) {
    SCOPED_TRACE(boxes);
    game::MachinePop::playNow = 1;
    t.store.setInt(keys::kFirstTime, 1);
    t.store.setInt(keys::kBox, boxes);
    load();
    EXPECT_EQ(stored(keys::kBox), boxes) << "no tile has paid yet";
    EXPECT_EQ(label("Canvas/Boxestext/BoxesLeft"), "Boxes: " + std::to_string(boxes));
  }
}

TEST_F(FieldTest, TheMenuStateLeavesThePlayCountAsTheSceneHasIt) {
  t.store.setInt(keys::kFirstTime, 1);
  t.store.setInt(keys::kBox, 42);
  // Loads without running a frame, so the label can be read as the scene has it, before the
  // machine starts.
  t.w().loadSceneNow("Start");
  const std::string asLoaded = label("Canvas/Boxestext/BoxesLeft");
  t.frame();
  EXPECT_EQ(label("Canvas/Boxestext/BoxesLeft"), asLoaded);
  EXPECT_EQ(label("Canvas/PlayMenu/Boxes"), "Boxes: 42");
}

TEST_F(FieldTest, NegativeBoxesLeavePlayRunning) {
  game::MachinePop::playNow = 1;
  t.store.setInt(keys::kFirstTime, 1);
  // The payment goes from 0 to -1 and so does not land on 0, the one count that ends play.
  t.store.setInt(keys::kBox, 0);
  load();
  machine().Pop();
  t.frame();
  EXPECT_EQ(stored(keys::kBox), -1);
  EXPECT_EQ(label("Canvas/Boxestext/BoxesLeft"), "Boxes: -1");
  EXPECT_EQ(game::MachinePop::playNow, 1);
}

TEST_F(FieldTest, WordifyLowerCasesJudgesAndClearsTheLabel) {
  load();
  obj("Canvas/Hud/Word").require<engine::Text>().setText("CAT");
  machine().wordify();
  EXPECT_EQ(label("Canvas/Hud/Word"), "");
  EXPECT_EQ(obj("Machine").require<game::WordListDictionary>().wordToCheck, "cat");
  EXPECT_EQ(stored(keys::kBestScore), 30);
  machine().wordify();
  EXPECT_EQ(obj("Machine").require<game::WordListDictionary>().wordToCheck, "");
  EXPECT_EQ(obj("Machine").require<game::WordListDictionary>().colorKick, 0);
}

TEST_F(FieldTest, LowerCasingIgnoresTheMachinesLocale) {
  // Under a Turkish locale a locale-aware fold turns I into a dotless i.
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale() call may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale installed";
  load();
  obj("Canvas/Hud/Word").require<engine::Text>().setText("ICE");
  machine().wordify();
  // The locale belongs to the whole process, so it is put back before the checks and before other
  // tests run.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(obj("Machine").require<game::WordListDictionary>().wordToCheck, "ice");
  EXPECT_EQ(stored(keys::kBestScore), 30);
}

TEST_F(FieldTest, MenuOperationsAndTheirStoreEffects) {
  load();
  // 100 boxes cost 3 coins, and spending the last coin is allowed. With 2 coins nothing changes,
  // and 6 coins buy twice, from 100 to 300 boxes.
  t.store.setInt(keys::kCoins, 3);
  t.store.setInt(keys::kBox, 0);
  machine().BuyBoxes();
  EXPECT_EQ(stored(keys::kCoins), 0);
  EXPECT_EQ(stored(keys::kBox), 100);
  EXPECT_EQ(label("Canvas/PlayMenu/Boxes"), "Boxes: 100");
  EXPECT_EQ(label("Canvas/Hud/Coins"), "Coins: 0");
  t.store.setInt(keys::kCoins, 2);
  machine().BuyBoxes();
  EXPECT_EQ(stored(keys::kCoins), 2);
  EXPECT_EQ(stored(keys::kBox), 100);
  t.store.setInt(keys::kCoins, 6);
  machine().BuyBoxes();
  machine().BuyBoxes();
  EXPECT_EQ(stored(keys::kCoins), 0);
  EXPECT_EQ(stored(keys::kBox), 300);

  t.store.setInt(keys::kCoins, 42);
  obj("Canvas/Hud/Coins").require<engine::Text>().setText("old");
  machine().Pause();
  EXPECT_EQ(label("Canvas/PausePanel/Coins"), "Coins: 42");
  EXPECT_EQ(label("Canvas/Hud/Coins"), "old") << "Pause refreshes only the menu's coins";
  EXPECT_EQ(t.w().time().timeScale(), 0.0f);
  machine().Resume();
  EXPECT_EQ(t.w().time().timeScale(), 1.0f);

  machine().rategame();
  ASSERT_EQ(t.app.openedUrls().size(), 1u);
  EXPECT_TRUE(t.app.openedUrls()[0].starts_with("https://"));
  machine().QuitGame();
  EXPECT_TRUE(t.app.quitRequested());
}

TEST_F(FieldTest, PlayGameNeedsABox) {
  load();
  t.store.setInt(keys::kBox, 0);
  // Time is stopped first to show that playGame() restarts it even when it refuses to play for
  // lack of a box.
  t.w().time().setTimeScale(0);
  machine().playGame();
  EXPECT_EQ(t.w().time().timeScale(), 1.0f);
  EXPECT_EQ(game::MachinePop::playNow, 0);
  EXPECT_FALSE(t.w().sceneLoadPending());
  t.store.setInt(keys::kBox, 1);
  machine().playGame();
  EXPECT_EQ(game::MachinePop::playNow, 1);
  t.frame();
  EXPECT_FALSE(obj("Canvas/PlayMenu").activeSelf());
}

TEST_F(FieldTest, ResetDuringPausedPlayReloadsWithDefaultsAndTimeStillStopped) {
  game::MachinePop::playNow = 1;
  load();
  t.store.setInt(keys::kBestScore, 500);
  machine().Pause();
  machine().resetGame();
  t.frame();
  EXPECT_EQ(stored(keys::kBestScore), 0);
  EXPECT_EQ(stored(keys::kBox), 100);
  EXPECT_EQ(stored(keys::kCoins), 10);
  EXPECT_EQ(label("Canvas/PlayMenu/Score"), "Your Score: 0");
  EXPECT_EQ(game::MachinePop::playNow, 1);
  EXPECT_EQ(t.w().time().timeScale(), 0.0f);
  // In running play the first launches come at 3 and 4 s. With the time scale still 0 that clock
  // stands still, so five seconds bring no tile.
  t.runFor(5);
  EXPECT_TRUE(t.w().findAllWithTag("letter").empty()) << "nothing on game time moves";
}

}  // namespace

namespace {

TEST_F(FieldTest, EnterSubmitsTheWordAndEscapePausesThenResumes) {
  game::MachinePop::playNow = 1;
  load();
  obj("Canvas/Hud/Word").require<engine::Text>().setText("DOG");
  t.w().input().keyPressed(engine::Input::Key::Enter);
  t.frame();
  EXPECT_EQ(label("Canvas/Hud/Word"), "");
  EXPECT_EQ(stored(game::keys::kBestScore), 30);
  t.w().input().keyPressed(engine::Input::Key::Escape);
  t.frame();
  EXPECT_TRUE(obj("Canvas/PausePanel").activeSelf()) << "one press opens the pause panel only";
  EXPECT_EQ(t.w().time().timeScale(), 0.0f);
  t.w().input().keyPressed(engine::Input::Key::Escape);
  t.frame();
  EXPECT_FALSE(obj("Canvas/PausePanel").activeSelf());
  EXPECT_EQ(t.w().time().timeScale(), 1.0f);
}

}  // namespace

// The word being cut: UNDO takes its last letter back (a letter of several bytes whole), a
// long hold or clearWord() empties it, and SLICE IT! is dimmed exactly while it is empty.
TEST_F(FieldTest, TheWordIsMendedLetterByLetterAndSliceItDimsWhileItIsEmpty) {
  game::MachinePop::playNow = 1;
  t.store.setInt(keys::kFirstTime, 1);
  t.store.setInt(keys::kGuideSeen, 1);
  load();
  t.frame();
  const auto tint = [&] { return obj("Canvas/WordButton").require<engine::Image>().color.a; };
  EXPECT_LT(tint(), 1.0f) << "no word yet";
  auto& word = obj("Canvas/Hud/Word").require<engine::Text>();
  word.setText("CAÉ");
  t.frame();
  EXPECT_EQ(tint(), 1.0f);
  // With a word the button is its own orange again (#f97316), not washed out.
  const engine::Color orange = obj("Canvas/WordButton").require<engine::Image>().color;
  EXPECT_NEAR(orange.r, 0xf9 / 255.0f, 1e-3f);
  EXPECT_NEAR(orange.g, 0x73 / 255.0f, 1e-3f);
  EXPECT_NEAR(orange.b, 0x16 / 255.0f, 1e-3f);
  machine().takeBack();
  EXPECT_EQ(word.getText(), "CA");
  machine().holdTakeBack();
  machine().takeBack();  // let go at once: one letter
  EXPECT_EQ(word.getText(), "C");
  word.setText("CAT");
  machine().holdTakeBack();
  for (int i = 0; i < 40; ++i) t.frame();  // two thirds of a second
  machine().takeBack();
  EXPECT_EQ(word.getText(), "");
  machine().takeBack();  // nothing left: nothing happens
  EXPECT_EQ(word.getText(), "");
  t.frame();
  EXPECT_LT(tint(), 1.0f);
  word.setText("DOG");
  machine().clearWord();
  EXPECT_EQ(word.getText(), "");
}

namespace {

// PLAY with no boxes and BUY with too few coins keep their rules (nothing granted, nothing
// taken) and say on the menu why, naming the button that leads on; a press that works clears
// what was said.
TEST_F(FieldTest, APressThatCanDoNothingSaysWhyAndWhatLeadsOn) {
  constexpr const char* kBuy = "Canvas/PlayMenu/BuyButton";
  constexpr const char* kAd = "Canvas/PlayMenu/AdButton";
  struct Case {
    const char* what;
    std::int32_t coins, boxes;
    bool buy;  // BUY, else PLAY
    const char* message;
    const char* marked;  // the button marked beside it, or none
    std::int32_t coinsAfter, boxesAfter;
  };
  const Case cases[] = {
      {"play, no boxes, coins to buy", 3, 0, false, "No boxes left - BUY 100 boxes for 3 coins",
       kBuy, 3, 0},
      {"play, no boxes, no coins", 2, 0, false,
       "No boxes left and too few coins - WATCH AN AD for 7 coins", kAd, 2, 0},
      {"play, boxes below zero", 500, -1, false, "No boxes left - BUY 100 boxes for 3 coins", kBuy,
       500, -1},
      {"buy, 2 coins", 2, 7, true, "Not enough coins - WATCH AN AD for 7 coins", kAd, 2, 7},
      {"buy, no coins", 0, 0, true, "Not enough coins - WATCH AN AD for 7 coins", kAd, 0, 0},
      {"buy, 3 coins", 3, 0, true, "", nullptr, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    obj("Canvas/PlayMenu/Message").require<engine::Text>().setText("said before");
    obj(std::string(kBuy) + "/Hint").setActive(true);  // marked before: a press moves the mark
    t.store.setInt(keys::kCoins, c.coins);
    t.store.setInt(keys::kBox, c.boxes);
    if (c.buy)
      machine().BuyBoxes();
    else
      machine().playGame();
    EXPECT_EQ(label("Canvas/PlayMenu/Message"), c.message);
    for (const char* button : {kBuy, kAd})
      EXPECT_EQ(obj(std::string(button) + "/Hint").activeSelf(),
                c.marked && std::string_view(c.marked) == button)
          << button;
    EXPECT_EQ(stored(keys::kCoins), c.coinsAfter);
    EXPECT_EQ(stored(keys::kBox), c.boxesAfter);
    EXPECT_EQ(game::MachinePop::playNow, 0);
    EXPECT_FALSE(t.w().sceneLoadPending());
  }
}

TEST_F(FieldTest, TheMenuShowsTheCoinsAndThePauseShowsThemToo) {
  t.store.setInt(keys::kFirstTime, 1);
  t.store.setInt(keys::kCoins, 1250);
  load();
  EXPECT_EQ(label("Canvas/PlayMenu/Coins"), "Coins: 1,250");
  EXPECT_EQ(label("Canvas/PausePanel/Coins"), "Coins: 1,250");
  t.store.setInt(keys::kCoins, 7);
  machine().Pause();
  EXPECT_EQ(label("Canvas/PlayMenu/Coins"), "Coins: 7");
  EXPECT_EQ(label("Canvas/PausePanel/Coins"), "Coins: 7");
}

// MENU and SETTINGS on the pause panel end the run as running out of boxes does: its record
// ends (the summary shows it), play stops, the boxes paid stay paid and the clock runs again.
// SETTINGS then opens the settings screen, whose BACK comes back to the field's menu.
TEST_F(FieldTest, LeavingAPausedRunEndsItAndKeepsWhatWasPaid) {
  struct Case {
    const char* button;
    const char* scene;
  };
  for (const Case& c : {Case{"Canvas/PausePanel/MenuButton", "Start"},
                        Case{"Canvas/PausePanel/SettingsButton", "Settings"}}) {
    SCOPED_TRACE(c.button);
    t.store.setInt(keys::kFirstTime, 1);
    t.store.setInt(keys::kGuideSeen, 1);
    t.store.setInt(keys::kBox, 40);
    load();
    ASSERT_TRUE(click("Canvas/PlayMenu/PlayButton"));
    t.frame();
    machine().Pop();
    t.frame();  // the tile pays its box
    ASSERT_EQ(stored(keys::kBox), 39);
    ASSERT_TRUE(click("Canvas/PauseButton"));
    ASSERT_TRUE(obj("Canvas/PausePanel").activeSelf());
    ASSERT_EQ(t.w().time().timeScale(), 0.0f);
    ASSERT_TRUE(click(c.button));
    EXPECT_EQ(game::MachinePop::playNow, 0);
    EXPECT_EQ(t.w().time().timeScale(), 1.0f);
    EXPECT_TRUE(game::RunRecord(t.store, game::RunRecord::Kind::field).ended());
    t.frame();
    EXPECT_EQ(t.w().sceneName(), c.scene);
    EXPECT_EQ(stored(keys::kBox), 39) << "no box comes back, none more is paid";
    if (std::string_view(c.scene) == "Settings") {
      ASSERT_TRUE(click("Canvas/BackButton"));
      t.frame();
      EXPECT_EQ(t.w().sceneName(), "Start");
    }
    EXPECT_TRUE(obj("Canvas/PlayMenu").activeSelf());
    EXPECT_TRUE(obj("Canvas/PlayMenu/Summary").activeSelf()) << "the run's summary";
    t.runFor(5);
    EXPECT_TRUE(t.w().findAllWithTag("letter").empty()) << "nothing is launched in the menu";
    EXPECT_EQ(stored(keys::kBox), 39);
  }
}

}  // namespace

namespace {

// MENU in a daily run ends it as its last box would: the day counts with what the run found,
// and the day's card on the daily screen comes next.
TEST_F(FieldTest, LeavingAPausedDailyRunCountsTheDayAndShowsItsCard) {
  t.store.setInt(keys::kFirstTime, 1);
  t.store.setInt(keys::kGuideSeen, 1);
  constexpr std::int64_t kDay = 20822;  // 2027-01-04
  game::DailyChallenge(t.store).begin(kDay);
  game::MachinePop::playNow = 1;
  load();
  machine().Pop();
  t.frame();  // the tile pays the day's box, not the player's
  ASSERT_EQ(game::DailyChallenge(t.store).boxes(), game::DailyChallenge::kBoxes - 1);
  ASSERT_TRUE(click("Canvas/PauseButton"));
  ASSERT_TRUE(click("Canvas/PausePanel/MenuButton"));
  EXPECT_EQ(game::MachinePop::playNow, 0);
  EXPECT_FALSE(game::DailyChallenge(t.store).active());
  EXPECT_EQ(game::DailyChallenge(t.store).pointsOf(kDay), 0) << "the day counted, with 0 points";
  EXPECT_EQ(t.w().time().timeScale(), 1.0f);
  t.frame();
  EXPECT_EQ(t.w().sceneName(), "Daily");
}

}  // namespace
