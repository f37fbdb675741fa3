#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/platform/overlay.h"
#include "engine/platform/services_account.h"
#include "engine/store/store.h"

namespace engine {

// The game-services client: sign-in, leaderboard and achievements. Completion callbacks are
// delivered on the main thread, at the start of a later frame, never inside the call.
class GameServices : public Overlay {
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

  // Called by the host once a frame, before the game's frame: a client that talks to a server
  // takes its answers in and sends what waits here.
  virtual void tick(double realDelta) { (void)realDelta; }
  // A finished run for a server that verifies runs by replaying them: the run's binary form
  // (host::RunLog::encode) and the digests of the store's values it began and ended with
  // (host::digestText). The local profile has nobody to send it to.
  struct RunUpload {
    std::string run;
    std::string startDigest;
    std::string endDigest;
  };
  virtual void reportRun(RunUpload upload) { (void)upload; }
  // How the client reads and replaces the player's progress, handed over by the host: the
  // digest of the store's values now; the values the server holds, to be taken instead of the
  // local ones at the next scene load, with a sentence for the player; and the values a server
  // with no progress of the player's may take as their first, handed to the function given as
  // soon as no run being played holds changes beyond them (now, or when that run ends).
  struct ProgressAccess {
    std::function<std::string()> digest;
    std::function<void(StoreValues values, std::string notice)> adopt;
    std::function<void(std::function<void(StoreValues values)> take)> baseline;
  };
  virtual void setProgressAccess(ProgressAccess access) { (void)access; }
  // The online account the settings screen shows, or null when these services have none.
  virtual ServicesAccount* account() { return nullptr; }

  // True while one of the service's own screens covers the game (an Overlay).
  virtual bool screenShowing() const { return false; }
  bool covers() const final { return screenShowing(); }
};

}  // namespace engine
