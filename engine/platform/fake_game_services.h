#pragma once

#include <string>
#include <vector>

#include "engine/core/main_queue.h"
#include "engine/platform/game_services.h"

namespace engine {

// A game-services client for the game's tests: signs in or not as told, records every call
// as it was made (whatever the sign-in state), and delivers completions through the
// main-thread queue like the real one. The program itself runs LocalGameServices.
class FakeGameServices : public GameServices {
 public:
  struct ScoreReport {
    std::int64_t score;
    std::string leaderboard;
  };
  struct ProgressReport {
    std::string achievement;
    double progress;
  };

  explicit FakeGameServices(MainQueue& queue) : queue_(queue) {}

  void setSignInSucceeds(bool ok) { signInSucceeds_ = ok; }
  // The online account account() hands out; none (null) unless a test gives one.
  void setAccount(ServicesAccount* account) { account_ = account; }
  ServicesAccount* account() override { return account_; }
  void setSignedIn(bool signedIn) { signedIn_ = signedIn; }

  void activate() override { activated_ = true; }
  void signIn(Done done) override {
    const bool ok = signInSucceeds_;
    queue_.post([this, ok, done = std::move(done)] {
      signedIn_ = ok;
      if (done) done(ok);
    });
  }
  bool isSignedIn() const override { return signedIn_; }
  void signOut() override { signedIn_ = false; }
  void reportScore(std::int64_t score, std::string_view leaderboard, Done done) override {
    scores_.push_back({score, std::string(leaderboard)});
    if (done) queue_.post([done = std::move(done)] { done(true); });
  }
  void reportProgress(std::string_view achievement, double progress, Done done) override {
    progress_.push_back({std::string(achievement), progress});
    if (done) queue_.post([done = std::move(done)] { done(true); });
  }
  void showLeaderboard(std::string_view leaderboard) override {
    leaderboardsShown_.emplace_back(leaderboard);
  }
  void showAchievements() override { ++achievementsShown_; }

  bool activated() const { return activated_; }
  const std::vector<ScoreReport>& scores() const { return scores_; }
  const std::vector<ProgressReport>& progress() const { return progress_; }
  // The leaderboard of each showLeaderboard, in order.
  const std::vector<std::string>& leaderboardsShown() const { return leaderboardsShown_; }
  int achievementsShown() const { return achievementsShown_; }

 private:
  MainQueue& queue_;
  ServicesAccount* account_ = nullptr;
  bool signInSucceeds_ = true;
  bool signedIn_ = false;
  bool activated_ = false;
  std::vector<ScoreReport> scores_;
  std::vector<ProgressReport> progress_;
  std::vector<std::string> leaderboardsShown_;
  int achievementsShown_ = 0;
};

}  // namespace engine
