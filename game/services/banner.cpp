#include "game/services/banner.h"

#include "engine/core/world.h"
#include "engine/platform/ad_plugin.h"
#include "game/settings.h"

namespace game {

const std::string_view Banner::AD_UNIT_ID = settings::kBottomBannerAdUnitId;

void Banner::onLoad() {
  world().keepAlive(object());
}

void Banner::onStart() {
  admob = &object().require<engine::AdView>();
  engine::AdPlugin& ads = world().services().ads;
  const engine::ObjectId view = admob->object().id();
  // The bottom view serves no interstitials: the top view is their only source.
  ads.createView(view, {std::string(AD_UNIT_ID), "SMART_BANNER", engine::AdPlugin::Position::Bottom,
                        "", false});
  ads.requestBanner(view);
  ads.hideBanner(view);
  if (hidden) {
    ads.showBanner(view);
    hidden = false;
  }
}

}  // namespace game
