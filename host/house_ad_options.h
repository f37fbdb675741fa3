#pragma once

#include "engine/platform/house_ads.h"

namespace host {

// The house advertisements as this game shows them on every platform: its own words on the
// banner strips and the card, the card asking the player to rate the game (following it
// opens the store page, as the menu's RATE does), and the game's framed pictures for the card
// and its close control. `failToLoad`: every interstitial fails to load.
engine::HouseAds::Options houseAdOptions(bool failToLoad);

}  // namespace host
