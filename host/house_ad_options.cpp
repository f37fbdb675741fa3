#include "host/house_ad_options.h"

#include <string>

#include "game/settings.h"

namespace host {

engine::HouseAds::Options houseAdOptions(bool failToLoad) {
  namespace settings = game::settings;
  engine::HouseAds::Options ads;
  ads.failToLoad = failToLoad;
  ads.followUrl = std::string(settings::kStorePageUrl);
  ads.bannerText = std::string(settings::kHouseAdBanner);
  ads.title = std::string(settings::kHouseAdTitle);
  ads.pitch = std::string(settings::kHouseAdPitch);
  ads.reward = std::string(settings::kHouseAdReward);
  // The game's framed pictures keep their rounded corners whatever the card's size.
  ads.cardTexture = "panel";
  ads.closeTexture = "button";
  return ads;
}

}  // namespace host
