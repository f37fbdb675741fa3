#include "game/services/test_gpg_menu.h"

#include "engine/core/world.h"
#include "engine/platform/ad_plugin.h"
#include "game/settings.h"
#include "game/state/keys.h"

namespace game {

namespace {

using Event = engine::AdPlugin::Event;

// Which handler of an instance a subscription is, for unsubscribing the same one.
enum Handler { kReward = 1, kFailed, kLeft, kOpened, kLoaded };

}  // namespace

const std::string_view testGPGMenu::AD_UNIT_ID = settings::kTopBannerAdUnitId;
const std::string_view testGPGMenu::INTERSTITIAL_ID = settings::kInterstitialAdUnitId;

testGPGMenu::~testGPGMenu() {
  // A handler must not outlive the instance it is bound to.
  if (subscribedTo_) subscribedTo_->unsubscribeAll(this);
}

void testGPGMenu::onLoad() {
  world().keepAlive(object());
}

void testGPGMenu::onEnable() {
  engine::AdPlugin& ads = world().services().ads;
  subscribedTo_ = &ads;
  engine::Log& log = world().log();
  ads.subscribe(Event::Closed, {this, kReward}, [this] { reward(); });
  ads.subscribe(Event::FailedToLoad, {this, kFailed}, [this] { failedToLoad(); });
  ads.subscribe(Event::LeftApplication, {this, kLeft},
                [&log] { log.write("InterstitialLeftApplication"); });
  ads.subscribe(Event::Opened, {this, kOpened}, [&log] { log.write("InterstitialOpened"); });
  ads.subscribe(Event::Loaded, {this, kLoaded}, [this] { HandleInterstitialLoaded(); });
}

void testGPGMenu::onDisable() {
  // Only the loaded handler goes: the reward and the log lines stay subscribed.
  world().services().ads.unsubscribe(Event::Loaded, {this, kLoaded});
}

void testGPGMenu::onStart() {
  admob = &object().require<engine::AdView>();
  world().services().ads.createView(
      viewId(), {std::string(AD_UNIT_ID), "SMART_BANNER", engine::AdPlugin::Position::Top,
                 std::string(INTERSTITIAL_ID), false});
}

engine::ObjectId testGPGMenu::viewId() const {
  return admob ? admob->object().id() : 0;
}

void testGPGMenu::showInterstitial() {
  closedInter = 0;
  engine::AdPlugin& ads = world().services().ads;
  ads.requestInterstitial(viewId());
  ads.showInterstitial(viewId());
}

void testGPGMenu::requestInter() {}

void testGPGMenu::bannerHide() {
  world().services().ads.hideBanner(viewId());
  hidden = 1;
}

void testGPGMenu::HandleInterstitialLoaded() {
  world().services().ads.showInterstitial(viewId());
}

void testGPGMenu::reward() {
  closedInter = 1;
  addSaturating(world().store(), keys::kCoins, kReward);
  if (engine::Object* cover = world().findWithTag("black")) cover->setActive(false);
  world().log().write("InterstitialClosed");
}

void testGPGMenu::failedToLoad() {
  world().log().write("InterstitialFailedToLoad");
  // Nothing will ever be closed, so nobody else would take the cover down and the game would
  // stay blocked under it: take it down here, without paying anything.
  if (engine::Object* cover = world().findWithTag("black")) cover->setActive(false);
}

void testGPGMenu::reflect(engine::Reflector& r) {
  r.field("hidden", hidden);
  r.field("closedInter", closedInter);
  r.operation("showInterstitial", [this] { showInterstitial(); });
  r.operation("requestInter", [this] { requestInter(); });
  r.operation("bannerHide", [this] { bannerHide(); });
}

}  // namespace game
