#pragma once

#include <string>

#include "engine/platform/house_ads.h"
#include "engine/platform/local_game_services.h"

namespace host {

// The house advertisements as this game shows them on every platform: its own words on the
// banner strips and the card, the card asking the player to rate the game (following it
// opens the store page, as the menu's RATE does), and the game's framed pictures for the card
// and its close control. `failToLoad`: every interstitial fails to load.
engine::HouseAds::Options houseAdOptions(bool failToLoad);

// The local game services as this game shows them on every platform: its leaderboard and its
// five achievements with their names and what each needs, and its framed pictures for the
// screens. `player`: the local player's name (empty: the system user's); `signInFails`: every
// sign-in fails; `signedOut`: the profile starts signed out.
engine::LocalGameServices::Options gameServicesOptions(const std::string& player, bool signInFails,
                                                       bool signedOut);

}  // namespace host
