#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

struct DrawList;

// The game-services client: sign-in, leaderboard and achievements. Completion callbacks are
// delivered on the main thread, at the start of a later frame, never inside the call.
class GameServices {
 public:
  using Done = std::function<void(bool success)>;

  virtual ~GameServices() = default;
  virtual void activate() = 0;
  virtual void signIn(Done done) = 0;
  virtual bool isSignedIn() const = 0;
  virtual void signOut() = 0;
  virtual void reportScore(std::int64_t score, std::string_view leaderboard, Done done) = 0;
  virtual void reportProgress(std::string_view achievement, double progress, Done done) = 0;
  // The service's own screens, shown over the game until the player closes them.
  virtual void showLeaderboard(std::string_view leaderboard) = 0;
  virtual void showAchievements() = 0;

  // What a client that draws its screens over the game needs from the host, as for the
  // advertising plugin's interstitial. A client whose screens the operating system draws
  // keeps these defaults.
  //  - screenShowing: true while one of its screens covers the game, which stands still;
  //  - pressOverlay: a press while a screen shows; true when the client took it;
  //  - back: the back key (Escape on a desktop) while a screen shows;
  //  - appendOverlay: the screen, drawn over everything else.
  virtual bool screenShowing() const { return false; }
  virtual bool pressOverlay(Vec2 screenPoint, Vec2 screenSize) {
    (void)screenPoint;
    (void)screenSize;
    return false;
  }
  virtual void back() {}
  virtual void appendOverlay(DrawList& list) const { (void)list; }
};

}  // namespace engine
