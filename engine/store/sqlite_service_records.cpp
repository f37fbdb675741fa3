/*
 * Loads scores and unlocks from two SQLite tables into the inherited maps, and writes single
 * changes back. saveScore() and saveUnlock() each choose an SQL statement and hand it to write(),
 * which binds and runs it through Query; neither touches the maps.
 */
#include "engine/store/sqlite_service_records.h"

#include <sqlite3.h>

#include "engine/store/data_dir.h"

namespace engine {

namespace {

// One prepared statement, finalised when it goes.
class Query {
 public:
  Query(sqlite3* db, const char* sql) : db_(db) {
    // If this fails, the constructor throws and the destructor does not run; nothing leaks,
    // because SQLite leaves stmt_ null on a failed prepare.
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) fail();
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() { sqlite3_finalize(stmt_); }

  void text(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view need not outlive this
    // call.
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
      fail();
  }
  void number(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail();
  }
  bool row() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  // Returns a copy because SQLite's pointer is good only until the next step, conversion or
  // finalise.
  std::string columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
  }
  std::int64_t columnNumber(int index) const { return sqlite3_column_int64(stmt_, index); }

 private:
  [[noreturn]] void fail() const {
    const char* file = sqlite3_db_filename(db_, "main");
    throw StoreError(std::string("The game services' records in ") +
                     (file != nullptr && *file != '\0' ? file : "memory") +
                     " could not be used: " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

SqliteServiceRecords::SqliteServiceRecords(sqlite3* db) : db_(db) {
  Query scores(db_, "SELECT leaderboard, player, score, reported_at FROM leaderboard_scores");
  while (scores.row())
    scores_[scores.columnText(0)][scores.columnText(1)] = {scores.columnNumber(2),
                                                           scores.columnNumber(3)};
  Query unlocked(db_, "SELECT achievement, player, unlocked_at FROM achievements_unlocked");
  while (unlocked.row())
    unlocked_[unlocked.columnText(0)][unlocked.columnText(1)] = unlocked.columnNumber(2);
}

// Replaces the row without comparing scores, so the caller must already have decided that this one
// is kept: over a stored 700, a call with 500 leaves 500.
void SqliteServiceRecords::saveScore(std::string_view leaderboard, std::string_view player,
                                     std::int64_t score, std::int64_t at) {
  write(
      "INSERT INTO leaderboard_scores(leaderboard, player, score, reported_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(leaderboard, player) DO UPDATE SET "
      "score = excluded.score, reported_at = excluded.reported_at",
      leaderboard, player, score, at);
}

// OR IGNORE keeps the earlier row when the table's key is already taken: an unlock stored at 100
// stays at 100 after a call with 200.
void SqliteServiceRecords::saveUnlock(std::string_view achievement, std::string_view player,
                                      std::int64_t at) {
  write(
      "INSERT OR IGNORE INTO achievements_unlocked(achievement, player, unlocked_at) "
      "VALUES (?1, ?2, ?3)",
      achievement, player, at, std::nullopt);
}

void SqliteServiceRecords::write(const char* sql, std::string_view a, std::string_view b,
                                 std::int64_t x, std::optional<std::int64_t> y) {
  Query query(db_, sql);
  query.text(1, a);
  query.text(2, b);
  query.number(3, x);
  if (y) query.number(4, *y);
  // The statement does its work inside row(); stepping until it returns false runs it to
  // completion.
  while (query.row()) {
  }
}

// The SQLite class uses its connection at once, so a null one is turned away here and gets the
// base class instead.
std::unique_ptr<ServiceRecords> serviceRecordsOn(sqlite3* db) {
  if (db == nullptr) return std::make_unique<ServiceRecords>();
  return std::make_unique<SqliteServiceRecords>(db);
}

}  // namespace engine
