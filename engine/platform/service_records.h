#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What the local game services keep for their players: the best score of each player on each
// leaderboard, with the time it was reported, and each player's unlocked achievements, with
// the time of unlocking (times in seconds since 1970, UTC). They belong to the services, not
// to the game, so a full reset of the game's values leaves them alone.
//
// Every record is in memory; reads never touch storage. This class keeps them for one run; a
// platform that keeps them for good derives from it (SqliteServiceRecords, in the store's own
// file; the web page's, in the browser's storage) and makes each change lasting in
// saveScore/saveUnlock, at once, between the store's commits.
class ServiceRecords {
 public:
  struct Score {
    std::string player;
    std::int64_t score = 0;
    std::int64_t reportedAt = 0;
    friend bool operator==(const Score&, const Score&) = default;
  };

  ServiceRecords() = default;
  virtual ~ServiceRecords() = default;
  ServiceRecords(const ServiceRecords&) = delete;
  ServiceRecords& operator=(const ServiceRecords&) = delete;

  // Keeps `score` as the player's best on the leaderboard when there is none yet or it is
  // higher than the one kept (an equal score keeps the earlier time). Returns whether it was
  // kept. The memory copy changes even when saving fails, and StoreError then says why.
  bool reportScore(std::string_view leaderboard, std::string_view player, std::int64_t score,
                   std::int64_t at);
  // Unlocks the achievement for the player; false when it was unlocked already. Saves as
  // reportScore does.
  bool unlock(std::string_view achievement, std::string_view player, std::int64_t at);

  // The leaderboard's scores, best first; equal scores in the order they were reached, then by
  // player name.
  std::vector<Score> scores(std::string_view leaderboard) const;
  // When the player unlocked the achievement, if they have.
  std::optional<std::int64_t> unlockedAt(std::string_view achievement,
                                         std::string_view player) const;
  // Whether the records outlast this run.
  virtual bool savesToFile() const { return false; }

 protected:
  struct Best {
    std::int64_t score = 0;
    std::int64_t at = 0;
  };
  using ByPlayer = std::map<std::string, Best, std::less<>>;
  using Scores = std::map<std::string, ByPlayer, std::less<>>;  // leaderboard -> player
  // achievement -> player -> time unlocked
  using Unlocked =
      std::map<std::string, std::map<std::string, std::int64_t, std::less<>>, std::less<>>;

  // After a change to the memory copy: make it lasting, or throw StoreError.
  virtual void saveScore(std::string_view leaderboard, std::string_view player, std::int64_t score,
                         std::int64_t at) {
    (void)leaderboard, (void)player, (void)score, (void)at;
  }
  virtual void saveUnlock(std::string_view achievement, std::string_view player, std::int64_t at) {
    (void)achievement, (void)player, (void)at;
  }

  // What a derived class restores, and what it saves whole.
  Scores scores_;
  Unlocked unlocked_;
};

}  // namespace engine
