#include "engine/store/migrations.h"

namespace engine {

namespace {

constexpr StoreMigration kSteps[] = {
    // 1: the values. The CHECK keeps every row one well-formed typed value, so a row read back
    // can only be odd when the file itself is damaged.
    {"the values table",
     "CREATE TABLE kv(key TEXT NOT NULL PRIMARY KEY, kind INTEGER NOT NULL, int_value INTEGER, "
     "text_value TEXT, CHECK ((kind = 0 AND int_value IS NOT NULL AND int_value BETWEEN "
     "-2147483648 AND 2147483647 AND text_value IS NULL) OR (kind = 1 AND int_value IS NULL AND "
     "text_value IS NOT NULL))) STRICT, WITHOUT ROWID"},
    // 2: the local game services' records, kept beside the values and never among them: the
    // best score of each player on each leaderboard with the time it was reported, and each
    // player's unlocked achievements with the time of unlocking (seconds since 1970, UTC).
    {"the game services' leaderboard and achievements tables",
     "CREATE TABLE leaderboard_scores(leaderboard TEXT NOT NULL, player TEXT NOT NULL, score "
     "INTEGER NOT NULL, reported_at INTEGER NOT NULL, PRIMARY KEY (leaderboard, player)) "
     "STRICT, WITHOUT ROWID;"
     "CREATE TABLE achievements_unlocked(achievement TEXT NOT NULL, player TEXT NOT NULL, "
     "unlocked_at INTEGER NOT NULL, PRIMARY KEY (achievement, player)) STRICT, WITHOUT ROWID"},
    // Add the next step here.
};

}  // namespace

std::span<const StoreMigration> storeMigrations() {
  return kSteps;
}

}  // namespace engine
