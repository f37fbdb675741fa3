/*
 * Fills the base class's maps from two tables at construction and afterwards writes each change
 * through a single helper. The base class decides whether a score or unlock counts and updates
 * memory, then calls the save overrides here. Reads are therefore answered from memory, and the
 * database is touched only at the start and on a change.
 */
#include "engine/platform/sqlite_service_records.h"

#include <sqlite3.h>

#include "engine/store/data_dir.h"
#include "engine/store/sqlite_query.h"

namespace engine {

namespace {

// Gives each statement in this file the same owner text.
class Query : public SqliteQuery {
 public:
  Query(sqlite3* db, const char* sql) : SqliteQuery(db, sql, "The game services' records") {}
};

}  // namespace

SqliteServiceRecords::SqliteServiceRecords(SqliteStore& store) : store_(store) {
  sqlite3* db = store.database();
  // Rows go straight into the maps rather than through reportScore(), which would save each one
  // back while loading.
  Query scores(db, "SELECT leaderboard, player, score, reported_at FROM leaderboard_scores");
  while (scores.row())
    scores_[scores.columnText(0)][scores.columnText(1)] = {scores.columnNumber(2),
                                                           scores.columnNumber(3)};
  Query unlocked(db, "SELECT achievement, player, unlocked_at FROM achievements_unlocked");
  while (unlocked.row())
    unlocked_[unlocked.columnText(0)][unlocked.columnText(1)] = unlocked.columnNumber(2);
}

// The update replaces the row without comparing scores, because reportScore() has already found
// the new one to be higher.
void SqliteServiceRecords::saveScore(std::string_view leaderboard, std::string_view player,
                                     std::int64_t score, std::int64_t at) {
  write(
      "INSERT INTO leaderboard_scores(leaderboard, player, score, reported_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(leaderboard, player) DO UPDATE SET "
      "score = excluded.score, reported_at = excluded.reported_at",
      leaderboard, player, score, at);
}

void SqliteServiceRecords::saveUnlock(std::string_view achievement, std::string_view player,
                                      std::int64_t at) {
  // The statement has three parameters, so the optional fourth stays empty. A row already there
  // keeps its unlock time.
  write(
      "INSERT OR IGNORE INTO achievements_unlocked(achievement, player, unlocked_at) "
      "VALUES (?1, ?2, ?3)",
      achievement, player, at, std::nullopt);
}

// Binds a, b and x to ?1, ?2 and ?3, and y to ?4 when it is given, so the SQL must number its
// parameters to match.
void SqliteServiceRecords::write(const char* sql, std::string_view a, std::string_view b,
                                 std::int64_t x, std::optional<std::int64_t> y) {
  sqlite3* db = store_.database();
  if (db == nullptr) return;  // the store stopped saving: the records last in memory
  Query query(db, sql);
  query.text(1, a);
  query.text(2, b);
  query.number(3, x);
  if (y) query.number(4, *y);
  // Stepping is what executes the statement. These writes return no rows, so the body has nothing
  // to do.
  while (query.row()) {
  }
}

// Picks the class once, when the records are made: a store that has no database at that moment
// gets records that last for this run.
std::unique_ptr<ServiceRecords> serviceRecordsOn(SqliteStore* store) {
  if (store == nullptr || store->database() == nullptr) return std::make_unique<ServiceRecords>();
  return std::make_unique<SqliteServiceRecords>(*store);
}

}  // namespace engine
