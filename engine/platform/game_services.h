#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The daily challenge: a day's counted run (date "YYYY-MM-DD") goes into the queue as a
  // report does, and the day's board is asked for. Nothing happens on the local profile, which
  // has no board of days: the game shows the player's own days instead.
  struct DailyRow {
    std::int64_t rank = 0;
    std::string name;
    std::int32_t score = 0;
    std::int32_t words = 0;
    std::string longest;
    friend bool operator==(const DailyRow&, const DailyRow&) = default;
  };
  struct DailyBoard {
    std::string date;
    std::int64_t total = 0;  // players ranked that day
    std::vector<DailyRow> top;
    std::optional<DailyRow> me;  // the player's own row, when ranked
  };
  virtual void reportDaily(std::string_view date, std::int32_t score, std::int32_t words,
                           std::string_view longest) {
    (void)date, (void)score, (void)words, (void)longest;
  }
  // `answer` gets the board (on the main thread, in a later frame) once it is read; never when
  // it cannot be (offline, the local profile).
  virtual void fetchDaily(std::string_view date, std::function<void(DailyBoard)> answer) {
    (void)date, (void)answer;
  }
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
