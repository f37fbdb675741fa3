#include "host/game_host.h"

#include <gtest/gtest.h>

#include "engine/platform/fake_game_services.h"
#include "engine/ui/button.h"
#include "game/field/machine_pop.h"
#include "game/state/keys.h"
#include "tests/support/counting_store.h"

namespace {

// An advertising plugin as another platform might bring: it draws one strip over the game and
// covers the screen while `covering`; it records what the host handed it.
struct StripAds : engine::AdPlugin {
  // Set by the tests between steps; the host learns of it through interstitialShowing().
  bool covering = false;
  double ticked = 0;
  int presses = 0, backs = 0;
  void createView(engine::ObjectId, const ViewConfig&) override {}
  void requestBanner(engine::ObjectId) override {}
  void showBanner(engine::ObjectId) override {}
  void hideBanner(engine::ObjectId) override {}
  void requestInterstitial(engine::ObjectId) override {}
  void showInterstitial(engine::ObjectId) override {}
  void subscribe(Event, HandlerKey, std::function<void()>) override {}
  void unsubscribe(Event, HandlerKey) override {}
  void unsubscribeAll(const void*) override {}
  bool interstitialShowing() const override { return covering; }
  // Adds up the time rather than counting calls, so a test can check both that the tick came and
  // how long a frame it was given.
  void tick(double realDelta) override { ticked += realDelta; }
  // Counts the press and claims it: the count is at least 1 after the increment, so the result is
  // true from the first press on.
  bool pressOverlay(engine::Vec2, engine::Vec2) override { return ++presses > 0; }
  void back() override { ++backs; }
  void appendOverlay(engine::DrawList& list) const override {
    // As wide as the list's own screen and 10 high, a height the first test looks for to recognise
    // this strip as the last item.
    list.items.push_back(engine::rectItem(0, 0, list.screenSize.x, 10, {1, 0, 0, 1}));
  }
};

// The host on a platform made here from engine parts alone: nothing of the desktop program.
struct GameHostTest : ::testing::Test {
  // Order matters here: members are built from top to bottom and destroyed in reverse. The queue
  // must come before the game services made from it, and the host last, so that it goes before the
  // parts it was given.
  engine::Log log;
  testing_support::CountingStore store;
  engine::Resources resources{WORDSLICE_SOURCE_ASSETS};
  engine::RecordingApp app;
  engine::MainQueue queue;
  engine::FakeGameServices games{queue};
  StripAds ads;
  std::unique_ptr<host::GameHost> host;

  // Echo is turned off before the host exists, so nothing it logs while being built is echoed. The
  // scene is started but no frame is run: each test takes its own first step.
  GameHostTest() {
    log.setEcho(false);
    host = std::make_unique<host::GameHost>(
        engine::Platform{log, store, resources, app, games, ads, queue},
        host::HostSettings{.seed = 3, .screen = {360, 640}, .safeArea = {}, .clock = nullptr});
    host->start("Start");
  }
};

TEST_F(GameHostTest, RunsTheGameOnThePlatformItIsGiven) {
  EXPECT_EQ(host->world().screenSize(), (engine::Vec2{360, 640}));
  EXPECT_TRUE(host->step());
  EXPECT_EQ(store.getInt(game::keys::kBox), 100) << "the play scene wrote its first-run defaults";
  EXPECT_GE(store.commits, 1) << "the frame ends with the store's commit";
  EXPECT_DOUBLE_EQ(ads.ticked, engine::Time::kFixedFrame);

  const engine::DrawList list = host->drawList();
  // More than one item means the game drew something besides the plugin's strip; it also makes
  // back() below valid.
  ASSERT_GT(list.items.size(), 1u);
  EXPECT_EQ(list.screenSize, (engine::Vec2{360, 640}));
  const engine::DrawItem& last = list.items.back();
  EXPECT_EQ(last.kind, engine::DrawItem::Kind::Rect) << "the plugin's overlay comes last";
  EXPECT_EQ(last.h, 10);
}

TEST_F(GameHostTest, UnderACoveringAdvertisementOnlyCallbacksAndTheCommitRun) {
  // One ordinary frame first, so the clock and the commit count saved below come from a running
  // game and the covered frame is the second one counted.
  host->step();
  ads.covering = true;
  int delivered = 0;
  queue.post([&] { ++delivered; });
  const double clock = host->world().time().now();
  const int commits = store.commits;

  // The step returns false because no game frame ran, yet the frame still counts: frameCount() is
  // 2 below.
  EXPECT_FALSE(host->step());
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(store.commits, commits + 1);
  EXPECT_EQ(host->world().time().now(), clock) << "no game time passes";
  EXPECT_EQ(host->frameCount(), 2);

  host->pointerDown({100, 100});
  host->keyPressed(engine::Input::Key::Escape);
  host->keyPressed(engine::Input::Key::Enter);
  // A value other than zero, so that the check for 0 after the advertisement closes shows this
  // scroll was dropped and not merely delayed.
  host->scrolled(-2);
  EXPECT_EQ(ads.presses, 1);
  EXPECT_EQ(ads.backs, 1) << "Escape is the back key; other keys are dropped";

  ads.covering = false;
  EXPECT_TRUE(host->step());
  EXPECT_FALSE(host->world().input().pressed()) << "the press went to the advertisement";
  EXPECT_TRUE(host->world().input().keysThisFrame().empty());
  EXPECT_EQ(host->world().input().scrollThisFrame(), 0.0f) << "the wheel under it is dropped";
  EXPECT_GT(host->world().time().now(), clock);

  // The same kinds of input with nothing covering: given between steps, they belong to the next
  // frame.
  host->scrolled(1.5f);
  host->keyPressed(engine::Input::Key::PageDown);
  EXPECT_TRUE(host->step());
  EXPECT_EQ(host->world().input().scrollThisFrame(), 1.5f);
  ASSERT_EQ(host->world().input().keysThisFrame().size(), 1u);
  EXPECT_EQ(host->world().input().keysThisFrame()[0], engine::Input::Key::PageDown);
}

// The sentences on the notice card, top first.
std::vector<std::string> cardTexts(const engine::DrawList& list) {
  std::vector<std::string> texts;
  // Text that belongs to the card is told by a source of 0; the line saying how to close it is
  // left out, so an empty result means no card sentence is drawn.
  for (const engine::DrawItem& item : list.items)
    if (item.kind == engine::DrawItem::Kind::Text && item.source == 0 &&
        item.text != "Tap here to close")
      texts.push_back(item.text);
  return texts;
}

TEST_F(GameHostTest, ProgressThatIsNotBeingSavedIsShownWhileItLasts) {
  host->step();
  EXPECT_EQ(cardTexts(host->drawList()), std::vector<std::string>{});

  store.failing = true;
  host->step();
  EXPECT_TRUE(host->world().savingFails());
  EXPECT_EQ(cardTexts(host->drawList()),
            std::vector<std::string>{"Your progress is not being saved: disk full"});
  // Still shown over a covering advertisement, whose frames also try to commit.
  ads.covering = true;
  host->step();
  EXPECT_EQ(cardTexts(host->drawList()).size(), 1u);

  ads.covering = false;
  store.failing = false;
  // One step whose commit succeeds is enough to clear the failure and take its sentence off the
  // card, with no tap needed.
  host->step();
  EXPECT_FALSE(host->world().savingFails());
  EXPECT_EQ(cardTexts(host->drawList()), std::vector<std::string>{});
}

TEST_F(GameHostTest, TheLogsNoticesAreShownNewestFirst) {
  log.notice("The word list is gone.");
  log.notice("Second notice.");
  host->step();
  EXPECT_EQ(cardTexts(host->drawList()),
            (std::vector<std::string>{"Second notice.", "The word list is gone."}));
}

// The card keeps clear of every control of the scene on screen, on a phone's screen with a
// notch too; a tap on it closes it, and that tap (its press, moves and release) is the host's
// alone: the game does not see it, nor does the recorded run. A new notice brings it back.
TEST_F(GameHostTest, TheNoticeCardIsClearOfEveryControlAndATapClosesIt) {
  struct Case {
    engine::Vec2 screen;
    engine::Insets safe;
  };
  // Both cases run on the same host, so the second also checks that a card closed by a tap returns
  // for a new notice, even one with the same words.
  for (const Case& c : {Case{{360, 640}, {}}, Case{{1170, 2532}, {0, 141, 0, 102}}}) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
    host->setScreenSize(c.screen);
    host->setSafeArea(c.safe);
    host->step();
    log.notice(
        "The saved progress could not be read; it was kept aside and a fresh store "
        "was started.");
    // No step comes between the notice and this list: the card has to appear without waiting for
    // another frame.
    const engine::DrawList list = host->drawList();
    ASSERT_EQ(cardTexts(list).size(), 1u);
    const auto& card = host->notices().card();
    ASSERT_TRUE(card.has_value());
    EXPECT_GE(card->y + card->h, 0);
    // Heights are measured upwards from the bottom, so the card's upper edge is y + h. On the
    // second screen it may reach 2532 - 141 = 2391 at most.
    EXPECT_LE(card->y + card->h, c.screen.y - c.safe.top) << "below the notch";
    engine::World& w = host->world();
    int controls = 0;
    for (engine::Object* o : w.ui().elementsInDrawOrder()) {
      if (!o->get<engine::Button>()) continue;
      ++controls;
      const engine::ScreenRect b = w.ui().screenRect(*o);
      // Two rectangles are apart when one ends before the other begins on either axis. Shared
      // edges count as apart: a card from y 0 to 100 and a button starting at y 100 pass.
      const bool apart = b.x >= card->x + card->w || card->x >= b.x + b.w ||
                         b.y >= card->y + card->h || card->y >= b.y + b.h;
      EXPECT_TRUE(apart) << o->name() << " lies under the card";
    }
    // Without a minimum, the loop above would pass on a scene where it found no button at all.
    EXPECT_GT(controls, 5) << "the menu's buttons were there to avoid";

    const engine::Vec2 tap{card->x + card->w / 2, card->y + card->h / 2};
    // Taken before the tap, so the loop at the end looks just at the events recorded from here on.
    const std::size_t recorded = host->runRecorder().events().size();
    host->pointerDown(tap);
    host->pointerMove({tap.x + 5, tap.y});
    host->pointerUp(tap);
    EXPECT_FALSE(w.input().held());
    host->step();
    EXPECT_FALSE(w.input().pressed());
    EXPECT_FALSE(w.input().released());
    EXPECT_TRUE(cardTexts(host->drawList()).empty());
    // Only the frame stepped was recorded, no press.
    for (std::size_t i = recorded; i < host->runRecorder().events().size(); ++i)
      EXPECT_EQ(host->runRecorder().events()[i].kind, host::RunEvent::Kind::Frames);
  }
  log.notice("Another notice.");
  host->step();
  EXPECT_EQ(cardTexts(host->drawList()), std::vector<std::string>{"Another notice."});

  // A press on the card whose release never comes (a touch the system cancelled) does not
  // swallow the next press's moves: the game follows that one.
  const auto& card = host->notices().card();
  ASSERT_TRUE(card.has_value());
  host->pointerDown({card->x + 1, card->y + 1});
  host->step();
  // The second press arrives with no pointerUp for the first, so the host has to drop its claim on
  // the pointer at a new press, not just at a release.
  host->pointerDown({10, 10});
  host->pointerMove({20, 30});
  host->step();
  EXPECT_TRUE(host->world().input().held());
  EXPECT_EQ(host->world().input().position(), (engine::Vec2{20, 30}));
}

}  // namespace

namespace {

TEST_F(GameHostTest, OutputSettingsFollowTheStoreAndFullScreenFromTheFrontEndIsKept) {
  EXPECT_EQ(host->outputSettings(), (engine::OutputSettings{1, false, false, true}));
  store.setInt(game::keys::kSoundQuieterBy, 25);
  store.setInt(game::keys::kSoundMuted, 1);
  store.setInt(game::keys::kVibrationOff, 1);
  // The stored number is a percentage taken off full volume: 25 gives 1 - 25/100 = 0.75. Vibration
  // is stored as "off", so 1 there turns the last field false. No step is needed for the changes
  // to show.
  EXPECT_EQ(host->outputSettings(), (engine::OutputSettings{0.75f, true, false, false}));

  host->fullScreenChanged(true);
  EXPECT_EQ(store.getInt(game::keys::kFullScreen), 1);
  EXPECT_TRUE(host->outputSettings().fullScreen);
  host->fullScreenChanged(false);
  EXPECT_EQ(store.getInt(game::keys::kFullScreen), 0);
  EXPECT_EQ(store.getInt(game::keys::kSoundQuieterBy), 25) << "the other settings stay";
}

TEST_F(GameHostTest, AFocusLossUnderACoveringScreenPausesPlayWhenTheGameRunsAgain) {
  // A static, so it is set before the scene is started again and put back to 0 at the end; it
  // would otherwise carry over into later tests in the same process.
  game::MachinePop::playNow = 1;
  host->start("Start");
  host->step();
  engine::Object* panel = host->world().findByPath("Canvas/PausePanel");
  ASSERT_NE(panel, nullptr);
  ads.covering = true;
  // The loss of focus comes while no game frames run, so the host or game must hold on to it: the
  // panel stays hidden through the covered step and opens on the first step after it, with the
  // time scale at 0.
  host->focusChanged(false);
  host->step();
  EXPECT_FALSE(panel->activeSelf()) << "no game frame ran";
  ads.covering = false;
  host->step();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(host->world().time().timeScale(), 0.0f);
  game::MachinePop::playNow = 0;
}

}  // namespace
