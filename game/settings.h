#pragma once

#include <array>
#include <string_view>

// The identifiers of the online services and the store page, in one place. They belong to the
// game's entries in the game-services console, the advertising account and the store; the
// local implementations of those services accept any value, so these are the game's own
// placeholders until it is published.
namespace game::settings {

// The one leaderboard that receives the cumulative score: the word judging reports to it
// after each new word, the main menu's one-time report (addGPS) when it opens, and the menus show
// it (showLeader).
inline constexpr std::string_view kLeaderboardId = "CgkIwsl1ce0EEAIQAA";

// The five achievements, granted at cumulative scores of 50, 100, 250, 500 and 1000.
inline constexpr std::array<std::string_view, 5> kAchievementIds = {
    "CgkIwsl1ce0EEAIQAQ", "CgkIwsl1ce0EEAIQAg", "CgkIwsl1ce0EEAIQAw", "CgkIwsl1ce0EEAIQBA",
    "CgkIwsl1ce0EEAIQBQ"};
inline constexpr std::array<int, 5> kAchievementThresholds = {50, 100, 250, 500, 1000};

// What the local game services' screens call them: the leaderboard's title, and each
// achievement's name (what it needs is its threshold, "Reach a score of 50").
inline constexpr std::string_view kLeaderboardTitle = "BEST SCORES";
inline constexpr std::array<std::string_view, 5> kAchievementNames = {
    "First Words", "Word Collector", "Wordsmith", "Lexicon", "Word Master"};

// Ad units: the bottom banner view, and the top view that shows a banner and serves the
// interstitials. One publisher number, three unit numbers.
inline constexpr std::string_view kBottomBannerAdUnitId = "ca-app-pub-0000000000000000/1000000001";
inline constexpr std::string_view kTopBannerAdUnitId = "ca-app-pub-0000000000000000/1000000002";
inline constexpr std::string_view kInterstitialAdUnitId = "ca-app-pub-0000000000000000/1000000003";

// Opened by the menu's "rate the game" control.
inline constexpr std::string_view kStorePageUrl = "https://wordslice.example.org/rate";

// The words of the house advertisement that stands in for the advertising network on a
// desktop. It asks the player to rate the game (following it opens the store page), and its
// last line names the reward that closing an interstitial pays (testGPGMenu::kReward).
inline constexpr std::string_view kHouseAdBanner = "wordslice - find every word!";
inline constexpr std::string_view kHouseAdTitle = "WORDSLICE";
inline constexpr std::string_view kHouseAdPitch = "Enjoying the game? Tap to rate it.";
inline constexpr std::string_view kHouseAdReward = "Close this for 7 coins";

}  // namespace game::settings
