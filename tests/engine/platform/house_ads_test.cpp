/*
 * Drives engine::HouseAds by hand: a test requests an advertisement, moves time on with tick, then
 * drains the shared queue so that the subscribed handlers run. The fixture gives each test a fresh
 * plugin with one top view and a handler per event that appends a word to heard, so comparing
 * heard checks which events came and in what order. The drawing tests instead read the items the
 * plugin appends to a draw list.
 */
#include "engine/platform/house_ads.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/app_services.h"

namespace {

using Event = engine::AdPlugin::Event;

struct HouseAdsTest : ::testing::Test {
  engine::MainQueue queue;
  engine::RecordingApp app;
  // Built from queue and app, so it has to stay declared below them: members are constructed in
  // declaration order.
  engine::HouseAds ads{queue,
                       app,
                       {.loadDelay = 0.5,
                        .failToLoad = false,
                        .followUrl = "https://example.org/ad",
                        .bannerText = "a banner line",
                        .title = "A TITLE",
                        .pitch = "",
                        .reward = "a reward line",
                        .cardTexture = "card",
                        .closeTexture = ""}};
  std::vector<std::string> heard;
  const engine::ObjectId top = 7;

  HouseAdsTest() {
    ads.createView(top, {"unit", "SMART_BANNER", engine::AdPlugin::Position::Top, "inter", false});
    const std::pair<Event, const char*> names[] = {{Event::Closed, "closed"},
                                                   {Event::FailedToLoad, "failed"},
                                                   {Event::LeftApplication, "left"},
                                                   {Event::Opened, "opened"},
                                                   {Event::Loaded, "loaded"}};
    // The key pairs the fixture's address with the event's number, so a test can drop one handler
    // by its exact key, or all of them with unsubscribeAll(this).
    for (const auto& [event, name] : names)
      ads.subscribe(event, {this, static_cast<int>(event)},
                    [this, n = std::string(name)] { heard.push_back(n); });
  }
  // Plays the main thread's turn: the queued calls run here, and heard grows at this point rather
  // than during tick or a show.
  void deliver() {
    queue.drain([](const std::function<void()>& call) { call(); });
  }
};

TEST_F(HouseAdsTest, InterstitialLoadsAfterItsDelayThenOpensAndCloses) {
  ads.requestInterstitial(top);
  ads.showInterstitial(top);
  EXPECT_FALSE(ads.interstitialShowing()) << "showing before it is loaded does nothing";
  ads.tick(0.4);
  deliver();
  EXPECT_TRUE(heard.empty());
  // Ticks add up: 0.4 s falls short of the 0.5 s loadDelay, and 0.4 + 0.2 = 0.6 s passes it.
  ads.tick(0.2);
  deliver();
  EXPECT_EQ(heard, std::vector<std::string>{"loaded"});
  ads.showInterstitial(top);
  EXPECT_TRUE(ads.interstitialShowing());
  ads.closeInterstitial();
  EXPECT_FALSE(ads.interstitialShowing());
  // The showing state has already changed twice, while both events still wait in the queue; one
  // drain delivers them in order.
  deliver();
  EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "opened", "closed"}));
}

TEST_F(HouseAdsTest, EventsWaitForTheMainThreadQueue) {
  ads.requestInterstitial(top);
  ads.tick(1);
  EXPECT_TRUE(heard.empty()) << "nothing runs inside the plugin's own call";
  EXPECT_FALSE(queue.empty());
}

TEST_F(HouseAdsTest, FollowingOpensTheAdvertisersPageAndKeepsTheCardUp) {
  ads.requestInterstitial(top);
  ads.tick(1);
  ads.showInterstitial(top);
  const engine::Vec2 screen{540, 960};
  EXPECT_TRUE(ads.pressOverlay({270, 480}, screen));
  EXPECT_TRUE(ads.interstitialShowing());
  // The plugin itself says where the control lies on this screen, so no layout figures are
  // repeated here; one unit in from its corner closes the card, while the centre pressed above
  // follows the advertisement.
  const engine::ScreenRect close = engine::HouseAds::closeControl(screen);
  EXPECT_TRUE(ads.pressOverlay({close.x + 1, close.y + 1}, screen));
  EXPECT_FALSE(ads.interstitialShowing());
  deliver();
  EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "opened", "left", "closed"}));
  EXPECT_EQ(app.openedUrls(), std::vector<std::string>{"https://example.org/ad"});
  EXPECT_FALSE(ads.pressOverlay({270, 480}, screen))
      << "with nothing shown the press is the game's";
}

TEST_F(HouseAdsTest, FailingLoadReportsAndNothingShows) {
  ads.setFailToLoad(true);
  ads.requestInterstitial(top);
  ads.tick(1);
  ads.showInterstitial(top);
  deliver();
  EXPECT_EQ(heard, std::vector<std::string>{"failed"});
  EXPECT_FALSE(ads.interstitialShowing());
}

TEST_F(HouseAdsTest, ViewsWithoutInterstitialsAndUnknownViewsIgnoreRequests) {
  const engine::ObjectId bottom = 8;
  // The fourth field is empty where the fixture's view has "inter", so this view has no
  // interstitial to load; 99 is an id no view was created with.
  ads.createView(bottom, {"unit", "SMART_BANNER", engine::AdPlugin::Position::Bottom, "", false});
  ads.requestInterstitial(bottom);
  ads.requestInterstitial(99);
  ads.showBanner(99);
  ads.tick(1);
  deliver();
  EXPECT_TRUE(heard.empty());
  ads.requestBanner(bottom);
  EXPECT_FALSE(ads.bannerVisible(bottom));
  ads.showBanner(bottom);
  EXPECT_TRUE(ads.bannerVisible(bottom));
  ads.hideBanner(bottom);
  EXPECT_FALSE(ads.bannerVisible(bottom));
}

TEST_F(HouseAdsTest, UnsubscribingRemovesExactlyThatHandler) {
  int other = 0;
  // A second owner on the same event: it must outlast both the removal by exact key and
  // unsubscribeAll(this), leaving Loaded with one subscriber and Closed with none.
  ads.subscribe(Event::Loaded, {&other, 1}, [&] { ++other; });
  ads.unsubscribe(Event::Loaded, {this, static_cast<int>(Event::Loaded)});
  ads.unsubscribe(Event::Loaded, {this, 12345});  // never subscribed: nothing happens
  ads.requestInterstitial(top);
  ads.tick(1);
  deliver();
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(other, 1);
  ads.unsubscribeAll(this);
  EXPECT_EQ(ads.subscriberCount(Event::Closed), 0u);
  EXPECT_EQ(ads.subscriberCount(Event::Loaded), 1u);
}

TEST_F(HouseAdsTest, OverlayDrawsBannersAndTheCardOnTop) {
  ads.requestBanner(top);
  ads.showBanner(top);
  engine::DrawList list;
  list.screenSize = {540, 960};
  ads.appendOverlay(list);
  ASSERT_FALSE(list.items.empty());
  // y runs upward from the bottom and gives the strip's lower edge: 0.06 of 960 is 57.6, so the
  // strip starts at 902.4.
  EXPECT_GT(list.items.front().y, 900) << "the top view's strip is at the top";
  EXPECT_EQ(list.items.back().text, "a banner line");
  const std::size_t bannerOnly = list.items.size();
  ads.requestInterstitial(top);
  ads.tick(1);
  ads.showInterstitial(top);
  // appendOverlay adds to what the list holds; without this clear, a second set of banner items
  // alone would satisfy the size check below.
  list.items.clear();
  ads.appendOverlay(list);
  EXPECT_GT(list.items.size(), bannerOnly);
  // The words are the ones it was given; an empty one is left out rather than drawn blank.
  std::vector<std::string> texts;
  for (const auto& item : list.items)
    if (item.kind == engine::DrawItem::Kind::Text) texts.push_back(item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a banner line", "A TITLE", "a reward line", "X"}));
  std::vector<std::string> pictures;
  for (const auto& item : list.items)
    if (item.kind == engine::DrawItem::Kind::Quad) pictures.push_back(item.texture);
  EXPECT_EQ(pictures, (std::vector<std::string>{"card", ""})) << "the card, then its close control";
}

// On a tall phone the strips keep inside the safe area, as tall as on the game's own view:
// clear of the notch, the home bar and the controls that sit above the bottom one.
TEST_F(HouseAdsTest, BannersKeepInsideTheSafeAreaAtTheGamesOwnHeight) {
  ads.requestBanner(top);
  ads.showBanner(top);
  const engine::ObjectId bottom = 8;
  ads.createView(bottom, {"unit", "SMART_BANNER", engine::AdPlugin::Position::Bottom, "", false});
  ads.requestBanner(bottom);
  ads.showBanner(bottom);
  engine::DrawList list;
  list.screenSize = {1170, 2532};
  list.safeArea = {0, 141, 0, 102};
  ads.appendOverlay(list);
  std::vector<engine::DrawItem> strips;
  for (const auto& item : list.items)
    if (item.kind == engine::DrawItem::Kind::Rect) strips.push_back(item);
  ASSERT_EQ(strips.size(), 2u);
  // The height follows a 9:16 view of the same width, not the whole screen: 1170 / 0.5625 = 2080,
  // and 0.06 of that is 124.8, where 2532 would give 151.92.
  const float strip = 1170 / (9.0f / 16) * 0.06f;
  for (const auto& s : strips) {
    EXPECT_NEAR(s.h, strip, 1e-2f);
    EXPECT_EQ(s.w, 1170);
    EXPECT_TRUE(std::fabs(s.y - 102) < 1e-2f || std::fabs(s.y + s.h - (2532 - 141)) < 1e-2f)
        << "a strip at " << s.y;
  }
  // The loop accepts either edge for each strip, so two strips on the same edge would pass it;
  // differing y values rule that out.
  EXPECT_NE(strips[0].y, strips[1].y);
}

}  // namespace
