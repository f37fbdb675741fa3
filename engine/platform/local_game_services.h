#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/platform/game_services.h"
#include "engine/platform/service_records.h"
#include "engine/platform/services_screen.h"
#include "engine/ui/ui.h"

namespace engine {

// The desktop's game-services client: a local profile, the player named in its options, that
// makes every path of the game's services real without a network. Signing in succeeds (or
// fails, when told to); scores and unlocked achievements are kept in ServiceRecords, in the
// store's own file; the leaderboard and achievements screens are drawn over the game until the
// player closes them with their button or the back key (Escape). Completion callbacks reach
// the caller through the main-thread queue, between frames, never inside the call.
//
// While signed out, reports are not kept and complete with failure; the screens still show
// what is kept, and say that nobody is signed in.
class LocalGameServices : public GameServices {
 public:
  struct Board {
    std::string id;
    std::string title;  // shown at the top of its screen
  };
  struct Achievement {
    std::string id;
    std::string name;
    std::string needs;  // what the player must do, "Reach a score of 50"
  };
  struct Options {
    std::string player = "Player";  // the local player's name
    bool signInFails = false;       // every sign-in completes with failure
    // Whether the profile is signed in before any sign-in, as on a device that kept the
    // player's sign-in from an earlier run. A profile whose sign-in fails never is.
    bool startSignedIn = true;
    std::vector<Board> leaderboards;        // titles of the known leaderboards
    std::vector<Achievement> achievements;  // the achievements screen, in this order
    std::function<std::int64_t()> clock;    // seconds since 1970; empty: the system clock
    std::string panelTexture;               // the screens' card; empty: plain colour
    std::string buttonTexture;              // their close button; empty: plain colour
  };
  enum class Screen { None, Leaderboard, Achievements };

  // `records` outlives this client.
  LocalGameServices(MainQueue& queue, Log& log, ServiceRecords& records, Options options);

  void activate() override { activated_ = true; }
  void signIn(Done done) override;
  bool isSignedIn() const override { return signedIn_; }
  void signOut() override { signedIn_ = false; }
  // Keeps the score as the player's best when it beats the kept one. A report that cannot be
  // written to the file is kept in memory, says why in the debug log and still succeeds.
  void reportScore(std::int64_t score, std::string_view leaderboard, Done done) override;
  // Progress of 100 or more unlocks the achievement; less keeps nothing (the game's are all
  // or nothing).
  void reportProgress(std::string_view achievement, double progress, Done done) override;
  void showLeaderboard(std::string_view leaderboard) override;
  void showAchievements() override;

  bool screenShowing() const override { return screen_ != Screen::None; }
  // The close button closes the screen; a press anywhere else is taken and does nothing.
  bool pressOverlay(Vec2 screenPoint, Vec2 screenSize) override;
  void back() override { closeScreen(); }
  void appendOverlay(DrawList& list) const override;

  void closeScreen() { screen_ = Screen::None; }
  Screen screen() const { return screen_; }
  // What the shown screen says, one text a line as a player reads it: the title, the status
  // line, then each row ("1. alice 120 2026-12-24 (you)"; "Fifty: Reach a score of 50:
  // unlocked 2026-12-24"). Empty when no screen shows.
  std::vector<std::string> screenLines() const;
  // Where the screens' close button is, for painters and scripts.
  static ScreenRect closeButton(Vec2 screenSize);

  bool activated() const { return activated_; }
  const std::string& player() const { return options_.player; }
  // The local player from now on (the name set on the settings screen).
  void setPlayer(std::string player) { options_.player = std::move(player); }
  // The shown screen as it is drawn; a leaderboard with no rows when none shows.
  ServicesScreen shownScreen() const;
  // A screen's title (the leaderboard's, or "ACHIEVEMENTS") and its rows as the local profile
  // keeps them; `board` is the leaderboard's id.
  std::string title(Screen screen, std::string_view board) const;
  std::vector<ServicesScreen::Row> rows(Screen screen, std::string_view board) const;
  const ServiceRecords& records() const { return records_; }

  // The system user's name (USER, else the account's name), or "Player" when neither is known:
  // the local player's name unless the player gives another.
  static std::string systemUserName();

  // A leaderboard screen lists this many of the best, and the local player's row after them
  // when it is not among them.
  static constexpr std::size_t kRowsShown = 10;

 private:
  using Row = ServicesScreen::Row;
  std::int64_t now() const;
  void complete(Done done, bool success);
  std::string status() const;

  MainQueue& queue_;
  Log& log_;
  ServiceRecords& records_;
  Options options_;
  bool signedIn_ = false;
  bool activated_ = false;
  Screen screen_ = Screen::None;
  std::string shownBoard_;
};

}  // namespace engine
