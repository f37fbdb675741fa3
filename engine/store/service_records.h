#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace engine {

// What the local game services keep for their players: the best score of each player on each
// leaderboard, with the time it was reported, and each player's unlocked achievements, with
// the time of unlocking (times in seconds since 1970, UTC). They live in the store's own file,
// in tables of their own (migrations.h), so a full reset of the game's values leaves them
// alone; without a file they live in memory.
//
// Every record is read into memory at construction; reads never touch the file. A change is
// written to the file at once, as one statement in its own transaction, on the store's
// connection (SqliteStore::database()), between the store's commits.
class ServiceRecords {
 public:
  struct Score {
    std::string player;
    std::int64_t score = 0;
    std::int64_t reportedAt = 0;
    friend bool operator==(const Score&, const Score&) = default;
  };

  // `db`: the store's connection, whose file has the tables; null keeps the records in memory
  // only. Throws StoreError when the tables cannot be read.
  explicit ServiceRecords(sqlite3* db = nullptr);

  // Keeps `score` as the player's best on the leaderboard when there is none yet or it is
  // higher than the one kept (an equal score keeps the earlier time). Returns whether it was
  // kept. The memory copy changes even when the file cannot be written, and StoreError then
  // says why.
  bool reportScore(std::string_view leaderboard, std::string_view player, std::int64_t score,
                   std::int64_t at);
  // Unlocks the achievement for the player; false when it was unlocked already. Writes as
  // reportScore does.
  bool unlock(std::string_view achievement, std::string_view player, std::int64_t at);

  // The leaderboard's scores, best first; equal scores in the order they were reached, then by
  // player name.
  std::vector<Score> scores(std::string_view leaderboard) const;
  // When the player unlocked the achievement, if they have.
  std::optional<std::int64_t> unlockedAt(std::string_view achievement,
                                         std::string_view player) const;

  bool savesToFile() const { return db_ != nullptr; }

 private:
  struct Best {
    std::int64_t score = 0;
    std::int64_t at = 0;
  };
  using ByPlayer = std::map<std::string, Best, std::less<>>;

  void write(const char* sql, std::string_view a, std::string_view b, std::int64_t x,
             std::optional<std::int64_t> y);

  sqlite3* db_;
  std::map<std::string, ByPlayer, std::less<>> scores_;
  // achievement -> player -> time unlocked
  std::map<std::string, std::map<std::string, std::int64_t, std::less<>>, std::less<>> unlocked_;
};

}  // namespace engine
