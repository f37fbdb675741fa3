/*
 * Holds players' best scores and achievement unlocks in two nested maps, backed by two SQLite
 * tables. The constructor fills the maps through Query, and scores() and unlockedAt() then answer
 * from the maps alone. reportScore() and unlock() test a change against the maps, apply it there
 * and pass it to write(), which does nothing without a connection.
 */
#include "engine/store/service_records.h"

#include <sqlite3.h>

#include <algorithm>
#include <tuple>

#include "engine/store/data_dir.h"

namespace engine {

namespace {

// One prepared statement, finalised when it goes.
class Query {
 public:
  Query(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) fail();
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() { sqlite3_finalize(stmt_); }

  void text(int index, std::string_view value) {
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
  std::string columnText(int index) const {
    // The text is fetched before its length, because fetching it may convert the value and change
    // the byte count. A NULL column gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
  }
  std::int64_t columnNumber(int index) const { return sqlite3_column_int64(stmt_, index); }

 private:
  // sqlite3_errmsg() describes the connection's latest call, so this must run before any other
  // call on db_.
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

ServiceRecords::ServiceRecords(sqlite3* db) : db_(db) {
  if (db_ == nullptr) return;
  Query scores(db_, "SELECT leaderboard, player, score, reported_at FROM leaderboard_scores");
  while (scores.row())
    scores_[scores.columnText(0)][scores.columnText(1)] = {scores.columnNumber(2),
                                                           scores.columnNumber(3)};
  Query unlocked(db_, "SELECT achievement, player, unlocked_at FROM achievements_unlocked");
  while (unlocked.row())
    unlocked_[unlocked.columnText(0)][unlocked.columnText(1)] = unlocked.columnNumber(2);
}

bool ServiceRecords::reportScore(std::string_view leaderboard, std::string_view player,
                                 std::int64_t score, std::int64_t at) {
  auto board = scores_.find(leaderboard);
  if (board == scores_.end()) board = scores_.emplace(std::string(leaderboard), ByPlayer{}).first;
  auto kept = board->second.find(player);
  // A player's first report is kept whatever its value, even a negative one. With 500 kept, a
  // report of 500 stops here, while 510 goes on to replace it.
  if (kept != board->second.end() && kept->second.score >= score) return false;
  board->second[std::string(player)] = {score, at};
  // The map has already settled that this score wins, so the upsert overwrites the row without
  // comparing.
  write(
      "INSERT INTO leaderboard_scores(leaderboard, player, score, reported_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(leaderboard, player) DO UPDATE SET "
      "score = excluded.score, reported_at = excluded.reported_at",
      leaderboard, player, score, at);
  return true;
}

bool ServiceRecords::unlock(std::string_view achievement, std::string_view player,
                            std::int64_t at) {
  auto entry = unlocked_.find(achievement);
  // decltype only names the inner map's type; entry is end() here and is not read.
  if (entry == unlocked_.end())
    entry = unlocked_.emplace(std::string(achievement), decltype(entry->second){}).first;
  if (entry->second.find(player) != entry->second.end()) return false;
  entry->second.emplace(std::string(player), at);
  write(
      "INSERT OR IGNORE INTO achievements_unlocked(achievement, player, unlocked_at) "
      "VALUES (?1, ?2, ?3)",
      achievement, player, at, std::nullopt);
  return true;
}

std::vector<ServiceRecords::Score> ServiceRecords::scores(std::string_view leaderboard) const {
  std::vector<Score> out;
  const auto board = scores_.find(leaderboard);
  if (board == scores_.end()) return out;
  // The map runs in order of player name, which the stable sort keeps where score and time are
  // both equal.
  for (const auto& [player, best] : board->second) out.push_back({player, best.score, best.at});
  std::stable_sort(out.begin(), out.end(), [](const Score& a, const Score& b) {
    // Scores are compared crosswise, so higher comes first, and times straight, so earlier comes
    // first: 500 at 20, 700 at 30 and 500 at 10 become 700, 500 at 10, 500 at 20.
    return std::tie(b.score, a.reportedAt) < std::tie(a.score, b.reportedAt);
  });
  return out;
}

std::optional<std::int64_t> ServiceRecords::unlockedAt(std::string_view achievement,
                                                       std::string_view player) const {
  const auto entry = unlocked_.find(achievement);
  if (entry == unlocked_.end()) return std::nullopt;
  const auto found = entry->second.find(player);
  if (found == entry->second.end()) return std::nullopt;
  return found->second;
}

void ServiceRecords::write(const char* sql, std::string_view a, std::string_view b, std::int64_t x,
                           std::optional<std::int64_t> y) {
  if (db_ == nullptr) return;
  Query query(db_, sql);
  query.text(1, a);
  query.text(2, b);
  query.number(3, x);
  // The unlock statement has three parameters and binding a fourth would fail, so y is bound only
  // when given.
  if (y) query.number(4, *y);
  while (query.row()) {
  }
}

}  // namespace engine
