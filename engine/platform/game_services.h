#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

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
  virtual void showLeaderboard() = 0;
  virtual void showAchievements() = 0;
};

}  // namespace engine
