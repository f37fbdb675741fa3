#include "server/db/database.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "server/db/postgres_connection.h"
#include "server/db/schema.h"
#include "server/db/sql.h"
#include "server/db/sqlite_connection.h"

namespace server::db {

namespace {

using sql::Access;
using sql::Failure;
using sql::Rows;
using sql::Value;

// A transaction that lost a race (or whose connection had gone stale) is run again this many
// times in all before the request is answered 503.
constexpr int kAttempts = 5;
constexpr std::chrono::milliseconds kAcquireTimeout{5000};

// Scores are 0..2^31-1. Each best is counted in six sizes of bucket, 2^0, 2^6, ... 2^30 scores
// wide (level L holds score >> 6L). The players above a score s are the top level's buckets
// above s's, plus at each lower level the buckets above s's inside s's bucket of the level
// above: at most 1 + 5 * 63 buckets, whatever the board's size. Small buckets cost fewer rows
// to read; each level costs one more counter to write (none when a better score stays in the
// bucket the old one was in).
//
// The coarse levels are split in shards by player, since nearly every writer on a board
// touches their low buckets (every score below 2^30 is in the top level's bucket 0); a count
// is the sum over its shards. The fine levels are not: only players of close scores meet
// there, and every shard is one more row for each rank to read.
constexpr std::int64_t kMaxScore = (std::int64_t{1} << 31) - 1;
constexpr int kLevels = 6;
constexpr int kLevelBits = 6;
constexpr std::int64_t kShards[kLevels] = {1, 1, 1, 2, 4, 16};

// Rows from the board, in rank order unless said otherwise.
#define BOARD_ROW                                     \
  "SELECT s.player_id, p.name, s.score, s.reached_at" \
  " FROM scores s JOIN players p ON p.id = s.player_id"

constexpr const char* kTop =
    BOARD_ROW " WHERE s.board = $1 ORDER BY s.score DESC, s.reached_at, s.player_id LIMIT $2";
// The player's row, when the board has one, beside the board's total: one statement, so a page
// costs no more round trips on a board the player is absent from.
constexpr const char* kTotalAndPlayerRow =
    "SELECT t.total, s.player_id, p.name, s.score, s.reached_at"
    " FROM (SELECT COALESCE(SUM(n), 0) AS total FROM rank_counts"
    "       WHERE board = $1 AND level = 5) t"
    " LEFT JOIN scores s ON s.board = $1 AND s.player_id = $2"
    " LEFT JOIN players p ON p.id = s.player_id";
#undef BOARD_ROW

// The players ranked above (score $13 reached at $14 by player $15): one bounded range sum of
// counts per level (each level's range is its buckets above s's inside s's bucket of the level
// above; see rankOf), and the ties reached earlier counted on the rank index: the one part
// that grows, with the number of players of exactly that score.
#define PLAYERS_ABOVE                                                     \
  "  (SELECT COALESCE(SUM(n), 0) FROM rank_counts"                        \
  "    WHERE board = $1 AND level = 5 AND bucket > $2)"                   \
  "+ (SELECT COALESCE(SUM(n), 0) FROM rank_counts"                        \
  "    WHERE board = $1 AND level = 4 AND bucket > $3 AND bucket < $4)"   \
  "+ (SELECT COALESCE(SUM(n), 0) FROM rank_counts"                        \
  "    WHERE board = $1 AND level = 3 AND bucket > $5 AND bucket < $6)"   \
  "+ (SELECT COALESCE(SUM(n), 0) FROM rank_counts"                        \
  "    WHERE board = $1 AND level = 2 AND bucket > $7 AND bucket < $8)"   \
  "+ (SELECT COALESCE(SUM(n), 0) FROM rank_counts"                        \
  "    WHERE board = $1 AND level = 1 AND bucket > $9 AND bucket < $10)"  \
  "+ (SELECT COALESCE(SUM(n), 0) FROM rank_counts"                        \
  "    WHERE board = $1 AND level = 0 AND bucket > $11 AND bucket < $12)" \
  "+ (SELECT COUNT(*) FROM scores"                                        \
  "    WHERE board = $1 AND score = $13 AND (reached_at, player_id) < ($14, $15))"
constexpr const char* kPlayersAbove = "SELECT " PLAYERS_ABOVE;

// Everything a page around the player needs once its row is known, in one statement: part 0 is
// one row of the players above (as kPlayersAbove); part 1 the rows just above, part 2 those
// just below, up to $16 of each from each of two ranges of the rank index read away from the
// player (the same score, then the higher or lower scores), more than are needed when the
// first range has enough. Each part's rows come in no particular order; aroundPlayer sorts.
#define PAGE_ROW "SELECT s.player_id, p.name, s.score, s.reached_at"
#define PAGE_FROM " FROM scores s JOIN players p ON p.id = s.player_id WHERE s.board = $1"
constexpr const char* kAroundPlayer =
    "SELECT 0, CAST(" PLAYERS_ABOVE
    " AS BIGINT),"
    " CAST(NULL AS BIGINT), CAST(NULL AS TEXT), CAST(NULL AS BIGINT), CAST(NULL AS BIGINT)"
    " UNION ALL SELECT 1, NULL, r.* FROM (" PAGE_ROW PAGE_FROM
    " AND s.score = $13 AND (s.reached_at, s.player_id) < ($14, $15)"
    " ORDER BY s.reached_at DESC, s.player_id DESC LIMIT $16) r"
    " UNION ALL SELECT 1, NULL, r.* FROM (" PAGE_ROW PAGE_FROM
    " AND s.score > $13 ORDER BY s.score, s.reached_at DESC, s.player_id DESC LIMIT $16) r"
    " UNION ALL SELECT 2, NULL, r.* FROM (" PAGE_ROW PAGE_FROM
    " AND s.score = $13 AND (s.reached_at, s.player_id) > ($14, $15)"
    " ORDER BY s.reached_at, s.player_id LIMIT $16) r"
    " UNION ALL SELECT 2, NULL, r.* FROM (" PAGE_ROW PAGE_FROM
    " AND s.score < $13 ORDER BY s.score DESC, s.reached_at, s.player_id LIMIT $16) r";
#undef PAGE_FROM
#undef PAGE_ROW
#undef PLAYERS_ABOVE
constexpr const char* kBoardTotal =
    "SELECT COALESCE(SUM(n), 0) FROM rank_counts WHERE board = $1 AND level = 5";
// Every count one report moves, in one statement: $1 is the board, then level, bucket, shard
// and change for each counter. PostgreSQL locks the rows in the order of the list, which is
// counterChanges' order; one statement touches each row once, as the list holds each key once.
constexpr std::size_t kMaxCounterChanges = 2 * kLevels;

std::string countsStatement(std::size_t counters) {
  std::string text = "INSERT INTO rank_counts (board, level, bucket, shard, n) VALUES ";
  for (std::size_t i = 0; i < counters; ++i) {
    const std::size_t first = 2 + 4 * i;
    text += (i ? ", ($1" : "($1");
    for (std::size_t j = 0; j < 4; ++j) text += ", $" + std::to_string(first + j);
    text += ")";
  }
  return text +
         " ON CONFLICT (board, level, bucket, shard) DO UPDATE SET n = rank_counts.n + excluded.n";
}

// The statement for 1..kMaxCounterChanges counters, made once (connections prepare by text).
const std::string& kCounts(std::size_t counters) {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> made;
    for (std::size_t n = 1; n <= kMaxCounterChanges; ++n) made.push_back(countsStatement(n));
    return made;
  }();
  return statements.at(counters - 1);
}

constexpr const char* kBest =
    "SELECT score, reached_at FROM scores WHERE board = $1 AND player_id = $2";
// PostgreSQL: the best is locked until the commit, so two reports of one player apply one
// after the other. SQLite has one writer at a time already (BEGIN IMMEDIATE).
constexpr const char* kBestLocked =
    "SELECT score, reached_at FROM scores WHERE board = $1 AND player_id = $2 FOR UPDATE";
// A plain INSERT for a player's first score: two first reports at once make the second fail
// on the key and run again, finding the first's row, instead of overwriting it.
constexpr const char* kFirstBest =
    "INSERT INTO scores (board, player_id, score, reached_at) VALUES ($1, $2, $3, $4)";
constexpr const char* kBetterBest =
    "UPDATE scores SET score = $3, reached_at = $4 WHERE board = $1 AND player_id = $2";

constexpr const char* kFindReport =
    "SELECT player_id, kind, target, value, answer_best, answer_rank, answer_kept,"
    " answer_unlocked, answer_at FROM reports WHERE id = $1";
constexpr const char* kSaveReport =
    "INSERT INTO reports (id, player_id, kind, target, value, answer_best, answer_rank,"
    " answer_kept, answer_unlocked, answer_at, reported_at)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";
constexpr const char* kScoreReport = "score";
constexpr const char* kProgressReport = "progress";

constexpr const char* kProgress =
    "INSERT INTO achievements (player_id, achievement, progress, unlocked_at)"
    " VALUES ($1, $2, $3, $4) ON CONFLICT (player_id, achievement) DO UPDATE SET"
    " progress = CASE WHEN excluded.progress > achievements.progress"
    " THEN excluded.progress ELSE achievements.progress END,"
    " unlocked_at = COALESCE(achievements.unlocked_at, excluded.unlocked_at)"
    " RETURNING unlocked_at";
constexpr const char* kAchievements =
    "SELECT achievement, progress, unlocked_at FROM achievements"
    " WHERE player_id = $1 AND (progress > 0 OR unlocked_at IS NOT NULL)";

constexpr const char* kPlayerByKey =
    "SELECT id, name, created_at FROM players WHERE public_key = $1";
constexpr const char* kPlayerById = "SELECT id, name, created_at FROM players WHERE id = $1";
constexpr const char* kAddPlayer =
    "INSERT INTO players (id, public_key, name, created_at) VALUES ($1, $2, $3, $4)";
constexpr const char* kRename = "UPDATE players SET name = $2 WHERE id = $1";

constexpr const char* kAddChallenge =
    "INSERT INTO challenges (challenge, public_key, expires_at) VALUES ($1, $2, $3)";
constexpr const char* kTakeChallenge =
    "DELETE FROM challenges WHERE challenge = $1 RETURNING public_key, expires_at";
constexpr const char* kAddSession =
    "INSERT INTO sessions (token_hash, player_id, expires_at) VALUES ($1, $2, $3)";
constexpr const char* kSessionPlayer =
    "SELECT player_id FROM sessions WHERE token_hash = $1 AND expires_at > $2";
// Challenges never answered and sessions run out are cleared a few at a time on each sign-in,
// so the tables stay the size of what is live and no sign-in pays for a long backlog.
constexpr const char* kClearChallenges =
    "DELETE FROM challenges WHERE challenge IN"
    " (SELECT challenge FROM challenges WHERE expires_at <= $1 LIMIT 50)";
constexpr const char* kClearSessions =
    "DELETE FROM sessions WHERE token_hash IN"
    " (SELECT token_hash FROM sessions WHERE expires_at <= $1 LIMIT 50)";

constexpr const char* kRunReport = "run";
constexpr const char* kBaselineReport = "baseline";

#define RUN_COLUMNS                                                                            \
  "SELECT id, player_id, seq, status, reason, claimed_digest, claimed_score, replayed_digest," \
  " replayed_score, uploaded_at, done_at FROM runs"
constexpr const char* kRunById = RUN_COLUMNS " WHERE id = $1";
#undef RUN_COLUMNS
constexpr const char* kLastSeq = "SELECT COALESCE(MAX(seq), 0) FROM runs WHERE player_id = $1";
// A plain INSERT: two uploads of one player at once make the second fail on (player_id, seq)
// and run again, after the first.
constexpr const char* kAddRun =
    "INSERT INTO runs (id, player_id, report, seq, game_version, bytes, status, claimed_digest,"
    " claimed_score, lease, uploaded_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 0, $10)";
// The oldest run of this version free to take whose player has nothing earlier still to
// verify: a player's runs are verified one at a time, in the order they were uploaded.
constexpr const char* kNextRun =
    "SELECT r.id, r.player_id, r.lease FROM runs r"
    " WHERE r.status IN ('queued', 'waiting_version') AND r.game_version = $1"
    " AND (r.lease_until IS NULL OR r.lease_until <= $2)"
    " AND NOT EXISTS (SELECT 1 FROM runs e WHERE e.player_id = r.player_id AND e.seq < r.seq"
    "                 AND e.status IN ('queued', 'waiting_version'))"
    " ORDER BY r.uploaded_at, r.id LIMIT 8";
// Taken only when still free: of two verifiers that found the same run, one takes it.
constexpr const char* kTakeRun =
    "UPDATE runs SET lease = lease + 1, lease_until = $3, status = 'queued'"
    " WHERE id = $1 AND lease = $2 AND status IN ('queued', 'waiting_version')"
    " AND (lease_until IS NULL OR lease_until <= $4) RETURNING lease";
// Read once the run is taken: a run may be 16 MB, and the candidates above are several.
constexpr const char* kRunBytes = "SELECT bytes FROM runs WHERE id = $1";
constexpr const char* kFinishRun =
    "UPDATE runs SET status = $3, reason = $4, replayed_digest = $5, replayed_score = $6,"
    " done_at = $7, lease_until = NULL"
    " WHERE id = $1 AND lease = $2 AND status = 'queued' RETURNING id";
constexpr const char* kReleaseRun =
    "UPDATE runs SET lease_until = NULL WHERE id = $1 AND lease = $2 AND status = 'queued'";
constexpr const char* kProgressOf =
    "SELECT revision, store_values, digest, baseline, baseline_score FROM progress"
    " WHERE player_id = $1";
// PostgreSQL: held until the commit, so a baseline cannot slip in between the check and the
// run's new progress.
constexpr const char* kProgressLocked =
    "SELECT revision, store_values, digest, baseline, baseline_score FROM progress"
    " WHERE player_id = $1 FOR UPDATE";
constexpr const char* kFirstProgress =
    "INSERT INTO progress (player_id, revision, store_values, digest, baseline, baseline_score,"
    " updated_at) VALUES ($1, 1, $2, $3, $4, $5, $6)";
constexpr const char* kNextProgress =
    "UPDATE progress SET revision = revision + 1, store_values = $3, digest = $4, updated_at = $5"
    " WHERE player_id = $1 AND revision = $2";

constexpr const char* kDailyReport = "daily";
// A player's row of a day. PostgreSQL: locked until the commit, so a report and a replay of the
// same player and day apply one after the other.
#define DAILY_ENTRY                                                                  \
  "SELECT score, words, longest, verified, ranked, report, run_id FROM daily_scores" \
  " WHERE day = $1 AND player_id = $2"
constexpr const char* kDailyEntry = DAILY_ENTRY;
constexpr const char* kDailyEntryLocked = DAILY_ENTRY " FOR UPDATE";
#undef DAILY_ENTRY
// A plain INSERT: two first reports of one player and day at once make the second fail on the
// key and run again, finding the first's row.
constexpr const char* kAddDaily =
    "INSERT INTO daily_scores (day, player_id, score, words, longest, verified, ranked, report,"
    " run_id, reached_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";
// A verified replay replaces the claim it was reported by.
constexpr const char* kVerifyDaily =
    "UPDATE daily_scores SET score = $3, words = $4, longest = $5, verified = 1, ranked = 1,"
    " report = NULL, run_id = $6, reached_at = $7 WHERE day = $1 AND player_id = $2";
constexpr const char* kRunUploadedAt = "SELECT uploaded_at FROM runs WHERE id = $1";
#define DAILY_ROW                                                                     \
  "SELECT d.player_id, p.name, d.score, d.words, d.longest, d.verified, d.reached_at" \
  " FROM daily_scores d JOIN players p ON p.id = d.player_id WHERE d.day = $1 AND d.ranked = 1"
// The rows ranked above (score $2 reached at $3 by player $4), and below.
#define DAILY_ABOVE                                                                       \
  " AND (d.score > $2 OR (d.score = $2 AND (d.reached_at < $3 OR (d.reached_at = $3 AND " \
  "d.player_id < $4))))"
#define DAILY_BELOW                                                                       \
  " AND (d.score < $2 OR (d.score = $2 AND (d.reached_at > $3 OR (d.reached_at = $3 AND " \
  "d.player_id > $4))))"
constexpr const char* kDailyTop =
    DAILY_ROW " ORDER BY d.score DESC, d.reached_at, d.player_id LIMIT $2";
constexpr const char* kDailyPlayerRow = DAILY_ROW " AND d.player_id = $2";
constexpr const char* kDailyAbove =
    DAILY_ROW DAILY_ABOVE " ORDER BY d.score, d.reached_at DESC, d.player_id DESC LIMIT $5";
constexpr const char* kDailyBelow =
    DAILY_ROW DAILY_BELOW " ORDER BY d.score DESC, d.reached_at, d.player_id LIMIT $5";
constexpr const char* kDailyRanksAbove =
    "SELECT COUNT(*) FROM daily_scores d WHERE d.day = $1 AND d.ranked = 1" DAILY_ABOVE;
#undef DAILY_BELOW
#undef DAILY_ABOVE
#undef DAILY_ROW
constexpr const char* kDailyTotal =
    "SELECT COUNT(*) FROM daily_scores WHERE day = $1 AND ranked = 1";

DailyRow dailyRowFrom(const sql::Row& row, std::int64_t rank) {
  return DailyRow{rank,           row.integer(0), row.text(1),         row.integer(2),
                  row.integer(3), row.text(4),    row.integer(5) != 0, row.integer(6)};
}

DailyEntry dailyEntryFrom(const std::string& date, const sql::Row& row) {
  DailyEntry entry;
  entry.score = DailyScore{date, row.integer(0), row.integer(1), row.text(2)};
  entry.verified = row.integer(3) != 0;
  entry.ranked = row.integer(4) != 0;
  if (!row.isNull(5)) entry.report = row.text(5);
  entry.run = row.optionalInteger(6);
  return entry;
}

Progress progressFrom(const sql::Row& row) {
  return Progress{row.integer(0), row.text(1), row.text(2), row.integer(3) != 0, row.integer(4)};
}

RunState runFrom(const sql::Row& row) {
  RunState run;
  run.id = row.integer(0);
  run.player = row.integer(1);
  run.seq = row.integer(2);
  run.status = row.text(3);
  if (!row.isNull(4)) run.reason = row.text(4);
  run.claimedDigest = row.text(5);
  run.claimedScore = row.integer(6);
  if (!row.isNull(7)) run.replayedDigest = row.text(7);
  run.replayedScore = row.optionalInteger(8);
  run.uploadedAt = row.integer(9);
  run.doneAt = row.optionalInteger(10);
  return run;
}

Player playerFrom(const sql::Row& row) {
  return Player{row.integer(0), row.text(1), row.integer(2)};
}

BoardRow boardRowFrom(const sql::Row& row, std::int64_t rank) {
  return BoardRow{rank, row.integer(0), row.text(1), row.integer(2), row.integer(3)};
}

// Random, positive and below 2^53, so every JSON reader holds it exactly; a number that says
// nothing about when or in which order players arrived.
std::int64_t randomPlayerId() {
  for (;;) {
    std::uint64_t bits = 0;
    randombytes_buf(&bits, sizeof bits);
    const auto id = static_cast<std::int64_t>(bits & ((std::uint64_t{1} << 53) - 1));
    if (id > 0) return id;
  }
}

struct CounterKey {
  std::int64_t level, bucket, shard;
  friend auto operator<=>(const CounterKey&, const CounterKey&) = default;
};

// The counts a change of best moves, merged (a move inside one coarse bucket leaves it alone)
// and in one fixed order, so that two writers always lock counter rows in the same order and
// never deadlock on them.
std::map<CounterKey, std::int64_t> counterChanges(std::optional<std::int64_t> previous,
                                                  std::int64_t best, std::int64_t player) {
  std::map<CounterKey, std::int64_t> changes;
  for (int level = 0; level < kLevels; ++level) {
    const std::int64_t shard = player % kShards[level];
    if (previous) changes[{level, *previous >> (kLevelBits * level), shard}] -= 1;
    changes[{level, best >> (kLevelBits * level), shard}] += 1;
  }
  std::erase_if(changes, [](const auto& change) { return change.second == 0; });
  return changes;
}

bool retryable(Failure::Kind kind) {
  return kind == Failure::Kind::kConflict || kind == Failure::Kind::kUnique ||
         kind == Failure::Kind::kLost;
}

class SqlDatabase final : public Database {
 public:
  SqlDatabase(sql::Pool::Factory factory, int connections, std::unique_ptr<sql::Connection> first)
      : postgres_(first->dialect() == sql::Dialect::kPostgres),
        pool_(std::move(factory), connections, kAcquireTimeout) {
    pool_.adopt(std::move(first));
  }

  void addChallenge(std::string_view challenge, std::string_view publicKey,
                    std::int64_t expiresAt) override {
    transact(Access::kWrite, [&](sql::Connection& c) {
      c.run(kAddChallenge, {std::string(challenge), std::string(publicKey), expiresAt});
    });
  }

  bool takeChallenge(std::string_view challenge, std::string_view publicKey,
                     std::int64_t now) override {
    return transact(Access::kWrite, [&](sql::Connection& c) {
      c.run(kClearChallenges, {now});
      c.run(kClearSessions, {now});
      // Taken whoever asks: a challenge is tried once, right or wrong.
      const Rows taken = c.run(kTakeChallenge, {std::string(challenge)});
      return !taken.empty() && taken[0].text(0) == publicKey && now < taken[0].integer(1);
    });
  }

  std::optional<Player> signIn(std::string_view publicKey, std::optional<std::string_view> name,
                               std::int64_t now) override {
    return transact(Access::kWrite, [&](sql::Connection& c) -> std::optional<Player> {
      const Rows known = c.run(kPlayerByKey, {std::string(publicKey)});
      if (!known.empty()) {
        Player player = playerFrom(known[0]);
        if (name) {
          c.run(kRename, {player.id, std::string(*name)});
          player.name = *name;
        }
        return player;
      }
      // A taken id (or the same key signing in twice at once) fails on its unique key and the
      // whole sign-in runs again, with a new id.
      if (!name) return std::nullopt;
      Player player{randomPlayerId(), std::string(*name), now};
      c.run(kAddPlayer, {player.id, std::string(publicKey), player.name, now});
      return player;
    });
  }

  void addSession(std::string_view tokenHash, std::int64_t player,
                  std::int64_t expiresAt) override {
    transact(Access::kWrite, [&](sql::Connection& c) {
      c.run(kAddSession, {std::string(tokenHash), player, expiresAt});
    });
  }

  std::optional<std::int64_t> sessionPlayer(std::string_view tokenHash, std::int64_t now) override {
    return transact(Access::kLoneRead, [&](sql::Connection& c) -> std::optional<std::int64_t> {
      const Rows rows = c.run(kSessionPlayer, {std::string(tokenHash), now});
      if (rows.empty()) return std::nullopt;
      return rows[0].integer(0);
    });
  }

  std::optional<Player> player(std::int64_t id) override {
    return transact(Access::kLoneRead, [&](sql::Connection& c) -> std::optional<Player> {
      const Rows rows = c.run(kPlayerById, {id});
      if (rows.empty()) return std::nullopt;
      return playerFrom(rows[0]);
    });
  }

  void rename(std::int64_t player, std::string_view name) override {
    transact(Access::kWrite, [&](sql::Connection& c) {
      c.run(kRename, {player, std::string(name)});
    });
  }

  ScoreAnswer submitScore(std::string_view board, std::int64_t player, std::int64_t score,
                          std::string_view report, std::int64_t now) override {
    return reportScore(board, player, score, report, now, /*ranks=*/true);
  }

  ScoreAnswer claimScore(std::string_view board, std::int64_t player, std::int64_t score,
                         std::string_view report, std::int64_t now) override {
    return reportScore(board, player, score, report, now, /*ranks=*/false);
  }

  BoardPage top(std::string_view board, int limit) override {
    return transact(Access::kRead, [&](sql::Connection& c) {
      const std::string boardId(board);
      BoardPage page;
      page.total = c.run(kBoardTotal, {boardId}).at(0).integer(0);
      if (limit <= 0) return page;
      const Rows rows = c.run(kTop, {boardId, std::int64_t{limit}});
      for (std::size_t i = 0; i < rows.size(); ++i)
        page.rows.push_back(boardRowFrom(rows[i], static_cast<std::int64_t>(i) + 1));
      return page;
    });
  }

  BoardPage aroundPlayer(std::string_view board, std::int64_t player, int radius) override {
    return transact(Access::kRead, [&](sql::Connection& c) {
      const std::string boardId(board);
      BoardPage page;
      const Rows mine = c.run(kTotalAndPlayerRow, {boardId, player});
      page.total = mine.at(0).integer(0);
      if (mine[0].isNull(1)) return page;
      const BoardRow me{0, mine[0].integer(1), mine[0].text(2), mine[0].integer(3),
                        mine[0].integer(4)};
      const std::int64_t wanted = std::max(radius, 0);

      std::vector<Value> values = rankValues(boardId, me.score, me.at, player);
      values.emplace_back(wanted);
      std::int64_t rank = 0;
      std::vector<BoardRow> above, below;
      for (const sql::Row& row : c.run(kAroundPlayer, values)) {
        const std::int64_t part = row.integer(0);
        if (part == 0) {
          rank = row.integer(1) + 1;
          continue;
        }
        (part == 1 ? above : below)
            .push_back(BoardRow{0, row.integer(2), row.text(3), row.integer(4), row.integer(5)});
      }
      // Rank order: the nearest `wanted` above are the last of `above`, below the first.
      const auto inRankOrder = [](const BoardRow& a, const BoardRow& b) {
        return std::tuple(-a.score, a.at, a.player) < std::tuple(-b.score, b.at, b.player);
      };
      std::sort(above.begin(), above.end(), inRankOrder);
      std::sort(below.begin(), below.end(), inRankOrder);
      const auto aboveKept = std::min(static_cast<std::int64_t>(above.size()), wanted);
      const auto belowKept = std::min(static_cast<std::int64_t>(below.size()), wanted);

      for (auto i = static_cast<std::int64_t>(above.size()) - aboveKept;
           i < static_cast<std::int64_t>(above.size()); ++i) {
        BoardRow& row = above[static_cast<std::size_t>(i)];
        row.rank = rank - (static_cast<std::int64_t>(above.size()) - i);
        page.rows.push_back(std::move(row));
      }
      page.rows.push_back(me);
      page.rows.back().rank = rank;
      for (std::int64_t i = 0; i < belowKept; ++i) {
        BoardRow& row = below[static_cast<std::size_t>(i)];
        row.rank = rank + i + 1;
        page.rows.push_back(std::move(row));
      }
      return page;
    });
  }

  UnlockAnswer reportProgress(std::string_view achievement, std::int64_t player, double progress,
                              std::string_view report, std::int64_t now) override {
    if (!(progress >= 0 && progress <= 100)) {
      throw std::invalid_argument("a progress outside 0..100 reached the database");
    }
    return transact(Access::kWrite, [&](sql::Connection& c) {
      if (auto answered = findReport(c, report, kProgressReport, player, achievement, progress)) {
        return UnlockAnswer{answered->integer(7) != 0, answered->optionalInteger(8)};
      }
      const Value unlockedNow = progress >= 100 ? Value{now} : Value{nullptr};
      const Rows state =
          c.run(kProgress, {player, std::string(achievement), progress, unlockedNow});
      const UnlockAnswer answer{!state.at(0).isNull(0), state.at(0).optionalInteger(0)};
      c.run(kSaveReport,
            {std::string(report), player, std::string(kProgressReport), std::string(achievement),
             progress, nullptr, nullptr, nullptr, std::int64_t{answer.unlocked ? 1 : 0},
             answer.at ? Value{*answer.at} : Value{nullptr}, now});
      return answer;
    });
  }

  std::vector<AchievementState> achievements(std::int64_t player) override {
    return transact(Access::kLoneRead, [&](sql::Connection& c) {
      std::vector<AchievementState> states;
      for (const sql::Row& row : c.run(kAchievements, {player}))
        states.push_back(AchievementState{row.text(0), row.real(1), row.optionalInteger(2)});
      // Sorted here, by bytes: PostgreSQL's ORDER BY would follow the cluster's collation,
      // and the order would change with the database.
      std::sort(states.begin(), states.end(),
                [](const auto& a, const auto& b) { return a.achievement < b.achievement; });
      return states;
    });
  }

  RunState addRun(std::int64_t player, const RunUpload& upload, bool waiting,
                  std::int64_t now) override {
    return transact(Access::kWrite, [&](sql::Connection& c) {
      if (auto answered = findReport(c, upload.report, kRunReport, player, upload.fingerprint, 0)) {
        return runFrom(c.run(kRunById, {answered->integer(4)}).at(0));
      }
      const std::int64_t seq = c.run(kLastSeq, {player}).at(0).integer(0) + 1;
      // A taken id fails on its key and the upload runs again with a new one.
      const std::int64_t id = randomPlayerId();
      c.run(kAddRun, {id, player, upload.report, seq, upload.gameVersion, upload.run,
                      std::string(waiting ? kRunWaitingVersion : kRunQueued), upload.claimedDigest,
                      upload.claimedScore, now});
      c.run(kSaveReport, {upload.report, player, std::string(kRunReport), upload.fingerprint, 0.0,
                          id, nullptr, nullptr, nullptr, nullptr, now});
      return runFrom(c.run(kRunById, {id}).at(0));
    });
  }

  std::optional<RunState> run(std::int64_t id) override {
    return transact(Access::kLoneRead, [&](sql::Connection& c) -> std::optional<RunState> {
      const Rows rows = c.run(kRunById, {id});
      if (rows.empty()) return std::nullopt;
      return runFrom(rows[0]);
    });
  }

  std::optional<Progress> progress(std::int64_t player) override {
    return transact(Access::kLoneRead, [&](sql::Connection& c) -> std::optional<Progress> {
      const Rows rows = c.run(kProgressOf, {player});
      if (rows.empty()) return std::nullopt;
      return progressFrom(rows[0]);
    });
  }

  Progress setBaseline(std::int64_t player, std::string_view report, const Progress& values,
                       std::int64_t now) override {
    return transact(Access::kWrite, [&](sql::Connection& c) {
      const bool again =
          findReport(c, report, kBaselineReport, player, values.digest, 0).has_value();
      const Rows held = c.run(kProgressOf, {player});
      if (again) return progressFrom(held.at(0));
      if (!held.empty())
        throw ProgressExists("the player's progress was set before, by a baseline or a run");
      c.run(kFirstProgress,
            {player, values.values, values.digest, std::int64_t{1}, values.baselineScore, now});
      c.run(kSaveReport, {std::string(report), player, std::string(kBaselineReport), values.digest,
                          0.0, nullptr, nullptr, nullptr, nullptr, nullptr, now});
      return progressFrom(c.run(kProgressOf, {player}).at(0));
    });
  }

  std::optional<ClaimedRun> claimRun(std::string_view gameVersion, std::int64_t now,
                                     std::int64_t leaseUntil) override {
    return transact(Access::kWrite, [&](sql::Connection& c) -> std::optional<ClaimedRun> {
      // A few candidates, since another process's verifier may take the first meanwhile
      // (PostgreSQL; on SQLite this transaction is the only writer).
      for (const sql::Row& row : c.run(kNextRun, {std::string(gameVersion), now})) {
        const Rows taken = c.run(kTakeRun, {row.integer(0), row.integer(2), leaseUntil, now});
        if (taken.empty()) continue;
        ClaimedRun claimed{row.integer(0),
                           row.integer(1),
                           taken[0].integer(0),
                           c.run(kRunBytes, {row.integer(0)}).at(0).text(0),
                           {}};
        const Rows held = c.run(kProgressOf, {claimed.player});
        if (!held.empty()) claimed.progress = progressFrom(held[0]);
        return claimed;
      }
      return std::nullopt;
    });
  }

  bool finishRun(const ClaimedRun& claimed, const RunOutcome& outcome, std::int64_t now) override {
    return transact(Access::kWrite, [&](sql::Connection& c) {
      // The progress the replay started from must still be the player's: a baseline set while
      // the run was replayed from empty values makes the replay's end worthless. The run is let
      // go, to be taken again (from the new progress) by the next verifier that looks.
      const Rows held = c.run(postgres_ ? kProgressLocked : kProgressOf, {claimed.player});
      const std::int64_t heldRevision = held.empty() ? 0 : held[0].integer(0);
      const std::int64_t claimedRevision = claimed.progress ? claimed.progress->revision : 0;
      if (heldRevision != claimedRevision) {
        c.run(kReleaseRun, {claimed.id, claimed.lease});
        return false;
      }
      const Rows finished =
          c.run(kFinishRun,
                {claimed.id, claimed.lease, outcome.status,
                 outcome.reason.empty() ? Value{nullptr} : Value{outcome.reason},
                 outcome.replayedDigest ? Value{*outcome.replayedDigest} : Value{nullptr},
                 outcome.replayedScore ? Value{*outcome.replayedScore} : Value{nullptr}, now});
      if (finished.empty()) return false;  // another verifier took it after our lease ran out
      if (outcome.progress) {
        if (held.empty()) {
          c.run(kFirstProgress, {claimed.player, outcome.progress->values, outcome.progress->digest,
                                 std::int64_t{0}, std::int64_t{0}, now});
        } else {
          c.run(kNextProgress, {claimed.player, heldRevision, outcome.progress->values,
                                outcome.progress->digest, now});
        }
      }
      for (const auto& [board, score] : outcome.scores) {
        if (score < 0 || score > kMaxScore)
          throw std::invalid_argument("a replayed score outside 0..2^31-1 reached the database");
        keepBest(c, board, claimed.player, score, now);
      }
      if (outcome.daily) recordDaily(c, *outcome.daily, claimed, now);
      return true;
    });
  }

  DailyAnswer reportDaily(const DailyScore& daily, std::int64_t player, bool ranks,
                          std::string_view report, std::int64_t now) override {
    if (daily.score < 0 || daily.score > kMaxScore || daily.words < 0 || daily.words > kMaxScore)
      throw std::invalid_argument("a daily score outside 0..2^31-1 reached the database");
    return transact(Access::kWrite, [&](sql::Connection& c) {
      if (auto answered = findReport(c, report, kDailyReport, player, daily.date,
                                     static_cast<double>(daily.score))) {
        return DailyAnswer{answered->integer(4), answered->integer(5), answered->integer(6) != 0};
      }
      const Rows held = c.run(postgres_ ? kDailyEntryLocked : kDailyEntry, {daily.date, player});
      DailyAnswer answer;
      if (!held.empty()) {
        // The day counted already. A replay's own figures reported again (the game uploads the
        // run and reports it) are that run's; anything else is a second run of the day.
        const DailyEntry entry = dailyEntryFrom(daily.date, held[0]);
        if (!entry.verified || entry.score != daily)
          throw AlreadyPlayed("the player's daily run of " + daily.date + " counted already");
        answer = dailyStanding(c, daily.date, player);
      } else {
        c.run(kAddDaily,
              {daily.date, player, daily.score, daily.words, daily.longest, std::int64_t{0},
               std::int64_t{ranks ? 1 : 0}, std::string(report), nullptr, now});
        if (ranks) answer = dailyStanding(c, daily.date, player);
        answer.kept = ranks;
      }
      c.run(kSaveReport, {std::string(report), player, std::string(kDailyReport), daily.date,
                          static_cast<double>(daily.score), answer.score, answer.rank,
                          std::int64_t{answer.kept ? 1 : 0}, nullptr, nullptr, now});
      return answer;
    });
  }

  DailyPage dailyTop(std::string_view date, int limit) override {
    return transact(Access::kRead, [&](sql::Connection& c) {
      const std::string day(date);
      DailyPage page;
      page.total = c.run(kDailyTotal, {day}).at(0).integer(0);
      if (limit <= 0) return page;
      const Rows rows = c.run(kDailyTop, {day, std::int64_t{limit}});
      for (std::size_t i = 0; i < rows.size(); ++i)
        page.rows.push_back(dailyRowFrom(rows[i], static_cast<std::int64_t>(i) + 1));
      return page;
    });
  }

  DailyPage dailyAround(std::string_view date, std::int64_t player, int radius) override {
    return transact(Access::kRead, [&](sql::Connection& c) {
      const std::string day(date);
      DailyPage page;
      page.total = c.run(kDailyTotal, {day}).at(0).integer(0);
      const Rows mine = c.run(kDailyPlayerRow, {day, player});
      if (mine.empty()) return page;
      DailyRow me = dailyRowFrom(mine[0], 0);
      const std::vector<Value> at{day, me.score, me.at, player, std::int64_t{std::max(radius, 0)}};
      me.rank = c.run(kDailyRanksAbove, {day, me.score, me.at, player}).at(0).integer(0) + 1;
      // Read away from the player: the nearest above come first, so they go in backwards.
      const Rows above = c.run(kDailyAbove, at);
      for (std::size_t i = above.size(); i-- > 0;)
        page.rows.push_back(dailyRowFrom(above[i], me.rank - static_cast<std::int64_t>(i) - 1));
      page.rows.push_back(me);
      const Rows below = c.run(kDailyBelow, at);
      for (std::size_t i = 0; i < below.size(); ++i)
        page.rows.push_back(dailyRowFrom(below[i], me.rank + static_cast<std::int64_t>(i) + 1));
      page.me = std::move(me);
      return page;
    });
  }

  std::optional<DailyEntry> dailyEntry(std::string_view date, std::int64_t player) override {
    return transact(Access::kLoneRead, [&](sql::Connection& c) -> std::optional<DailyEntry> {
      const std::string day(date);
      const Rows rows = c.run(kDailyEntry, {day, player});
      if (rows.empty()) return std::nullopt;
      return dailyEntryFrom(day, rows[0]);
    });
  }

  // Adds `count` players with random scores to `board` in a few large transactions, then
  // counts the board's buckets afresh from its scores: a million in a minute or so, where as
  // many reports would take much longer. Benchmarks only; the players have no keys.
  void seedScores(std::string_view board, std::int64_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    const std::string boardId(board);
    constexpr std::int64_t kBatch = 500;
    for (std::int64_t done = 0; done < count;) {
      transact(Access::kWrite, [&](sql::Connection& c) {
        for (int rowsLeft = 20'000; rowsLeft > 0 && done < count; rowsLeft -= kBatch) {
          const std::int64_t n = std::min(kBatch, count - done);
          // One statement of n players, one of their n scores: $1 is the board, then three
          // values a row.
          std::string players = "INSERT INTO players (id, public_key, name, created_at) VALUES ";
          std::string scores = "INSERT INTO scores (board, player_id, score, reached_at) VALUES ";
          std::vector<Value> playerValues, scoreValues{boardId};
          for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t id = randomPlayerId();
            players += (i ? ", ($" : "($") + std::to_string(3 * i + 1) + ", $" +
                       std::to_string(3 * i + 2) + ", $" + std::to_string(3 * i + 3) + ", 0)";
            playerValues.insert(playerValues.end(),
                                {Value(id), Value("seeded " + std::to_string(id)),
                                 Value("seeded " + std::to_string(done + i))});
            scores += std::string(i ? ", " : "") + "($1, $" + std::to_string(3 * i + 2) + ", $" +
                      std::to_string(3 * i + 3) + ", $" + std::to_string(3 * i + 4) + ")";
            scoreValues.insert(scoreValues.end(),
                               {Value(id), Value(static_cast<std::int64_t>(random() % 20'001) * 10),
                                Value(static_cast<std::int64_t>(random() % 1'000'000'000))});
          }
          c.run(players, playerValues);
          c.run(scores, scoreValues);
          done += n;
        }
      });
    }
    transact(Access::kWrite, [&](sql::Connection& c) {
      c.run("DELETE FROM rank_counts WHERE board = $1", {boardId});
      for (int level = 0; level < kLevels; ++level)
        c.run(
            "INSERT INTO rank_counts (board, level, bucket, shard, n)"
            " SELECT board, CAST($2 AS BIGINT), score / CAST($3 AS BIGINT),"
            " player_id % CAST($4 AS BIGINT), COUNT(*) FROM scores WHERE board = $1"
            " GROUP BY board, score / CAST($3 AS BIGINT), player_id % CAST($4 AS BIGINT)",
            {boardId, std::int64_t{level}, std::int64_t{1} << (kLevelBits * level),
             kShards[level]});
    });
  }

 private:
  // Runs `work` in one transaction on a pooled connection, again after a lost race or on a
  // fresh connection when the one it had was gone; any other failure, or the last attempt's,
  // is Unavailable. `work` may run more than once, so it changes nothing outside the database.
  template <typename Work, typename Result = std::invoke_result_t<Work&, sql::Connection&>>
  Result transact(Access access, Work&& work) {
    bool waitFirst = false;
    for (int attempt = 1;; ++attempt) {
      // Outside the writer's turn below, so no other writer waits while this one sleeps.
      if (waitFirst) pause(attempt - 1);
      std::unique_lock<std::timed_mutex> turn = writersTurn(access);
      sql::Pool::Lease lease = pool_.acquire();
      sql::Connection& connection = *lease;
      try {
        connection.begin(access);
        if constexpr (std::is_void_v<Result>) {
          work(connection);
          connection.commit();
          if (turn.owns_lock()) turn.unlock();
          connection.tidy();
          return;
        } else {
          Result result = work(connection);
          connection.commit();
          if (turn.owns_lock()) turn.unlock();
          connection.tidy();
          return result;
        }
      } catch (const Failure& failure) {
        connection.rollback();
        // One dead connection means the server went away: the idle ones died with it, and
        // trying them one by one would spend the attempts on corpses.
        if (failure.kind() == Failure::Kind::kLost) pool_.dropIdle();
        if (!retryable(failure.kind()) || attempt == kAttempts) {
          throw Unavailable(std::string("the database failed: ") + failure.what());
        }
        waitFirst = failure.kind() != Failure::Kind::kLost;
      } catch (...) {
        connection.rollback();
        throw;
      }
    }
  }

  // SQLite lets one transaction write at a time. Its writers that find the lock taken sleep
  // in the busy handler, longer each time they look (up to 100 ms a nap), and a writer that
  // arrives between two looks takes the lock ahead of them: under load most reports would
  // wait a few naps behind others that took a fraction of a millisecond. So this process's
  // writers queue here instead and are woken the moment the one before them is done, and the
  // busy handler only ever waits for another process's writer. Readers never queue (in WAL
  // mode they read beside the writer), and PostgreSQL's writers lock rows, not the database.
  std::unique_lock<std::timed_mutex> writersTurn(Access access) {
    if (postgres_ || access != Access::kWrite) return {};
    std::unique_lock turn(writers_, std::defer_lock);
    if (!turn.try_lock_for(kAcquireTimeout)) {
      throw Unavailable("the writers before this one held the SQLite database for " +
                        std::to_string(kAcquireTimeout.count()) + " ms");
    }
    return turn;
  }

  // A short random wait before running a transaction again, longer each time, so the writers
  // that collided do not collide again in step.
  static void pause(int attempt) {
    const auto ceilingUs = static_cast<std::uint32_t>(500u << attempt);
    std::this_thread::sleep_for(std::chrono::microseconds(randombytes_uniform(ceilingUs)));
  }

  // The stored report when `id` was seen before with exactly this use; ReportConflict when it
  // was used otherwise; nothing when it is new.
  static std::optional<sql::Row> findReport(sql::Connection& c, std::string_view id,
                                            std::string_view kind, std::int64_t player,
                                            std::string_view target, double value) {
    Rows rows = c.run(kFindReport, {std::string(id)});
    if (rows.empty()) return std::nullopt;
    const sql::Row& row = rows[0];
    if (row.integer(0) != player || row.text(1) != kind || row.text(2) != target ||
        row.real(3) != value) {
      throw ReportConflict("the report id " + std::string(id) + " was already used for another " +
                           std::string(kind == kScoreReport ? "score"
                                       : kind == kRunReport ? "run"
                                                            : "report"));
    }
    return std::move(rows[0]);
  }

  ScoreAnswer reportScore(std::string_view board, std::int64_t player, std::int64_t score,
                          std::string_view report, std::int64_t now, bool ranks) {
    if (score < 0 || score > kMaxScore) {
      throw std::invalid_argument("a score outside 0..2^31-1 reached the database");
    }
    return transact(Access::kWrite, [&](sql::Connection& c) {
      const std::string boardId(board);
      if (auto answered =
              findReport(c, report, kScoreReport, player, board, static_cast<double>(score))) {
        return ScoreAnswer{answered->integer(4), answered->integer(5), answered->integer(6) != 0};
      }
      const ScoreAnswer answer =
          ranks ? keepBest(c, boardId, player, score, now) : standing(c, boardId, player);
      c.run(kSaveReport, {std::string(report), player, std::string(kScoreReport), boardId,
                          static_cast<double>(score), answer.best, answer.rank,
                          std::int64_t{answer.kept ? 1 : 0}, nullptr, nullptr, now});
      return answer;
    });
  }

  // A verified run's daily result: the day's row unless the player has a verified one of that
  // day already (a claim waiting for this replay is replaced). Its time is the run's upload,
  // the nearest the server knows to when it was played.
  void recordDaily(sql::Connection& c, const DailyScore& daily, const ClaimedRun& claimed,
                   std::int64_t now) {
    if (daily.score < 0 || daily.score > kMaxScore || daily.words < 0 || daily.words > kMaxScore)
      throw std::invalid_argument("a replayed daily score outside 0..2^31-1 reached the database");
    const Rows held =
        c.run(postgres_ ? kDailyEntryLocked : kDailyEntry, {daily.date, claimed.player});
    if (!held.empty() && held[0].integer(3) != 0) return;
    const Rows uploaded = c.run(kRunUploadedAt, {claimed.id});
    const std::int64_t at = uploaded.empty() ? now : uploaded[0].integer(0);
    if (held.empty()) {
      c.run(kAddDaily, {daily.date, claimed.player, daily.score, daily.words, daily.longest,
                        std::int64_t{1}, std::int64_t{1}, nullptr, claimed.id, at});
    } else {
      c.run(kVerifyDaily,
            {daily.date, claimed.player, daily.score, daily.words, daily.longest, claimed.id, at});
    }
  }

  // The player's ranked score of a day and its rank; 0 and 0 off the board.
  static DailyAnswer dailyStanding(sql::Connection& c, const std::string& day,
                                   std::int64_t player) {
    const Rows mine = c.run(kDailyPlayerRow, {day, player});
    if (mine.empty()) return {};
    const DailyRow row = dailyRowFrom(mine[0], 0);
    return DailyAnswer{
        row.score, c.run(kDailyRanksAbove, {day, row.score, row.at, player}).at(0).integer(0) + 1,
        false};
  }

  // Keeps `score` as the player's best on the board when it beats the one kept, moving the
  // rank counts with it; the player's best and rank afterwards.
  ScoreAnswer keepBest(sql::Connection& c, const std::string& boardId, std::int64_t player,
                       std::int64_t score, std::int64_t now) {
    const Rows kept = c.run(postgres_ ? kBestLocked : kBest, {boardId, player});
    std::optional<std::int64_t> previous;
    if (!kept.empty()) previous = kept[0].integer(0);
    // Higher wins; an equal score keeps the earlier time, so the kept best stays put.
    const bool better = !previous || score > *previous;
    std::int64_t best = score;
    std::int64_t reachedAt = now;
    if (better) {
      c.run(previous ? kBetterBest : kFirstBest, {boardId, player, score, now});
      // Never empty: a better score leaves at least its finest bucket.
      const auto changes = counterChanges(previous, score, player);
      std::vector<Value> counts{boardId};
      for (const auto& [key, delta] : changes)
        counts.insert(counts.end(), {key.level, key.bucket, key.shard, delta});
      c.run(kCounts(changes.size()), counts);
    } else {
      best = *previous;
      reachedAt = kept[0].integer(1);
    }
    return ScoreAnswer{best, rankOf(c, boardId, best, reachedAt, player), better};
  }

  // The player's best and rank as the board holds them; 0 and 0 off the board.
  static ScoreAnswer standing(sql::Connection& c, const std::string& boardId, std::int64_t player) {
    const Rows kept = c.run(kBest, {boardId, player});
    if (kept.empty()) return ScoreAnswer{0, 0, false};
    const std::int64_t best = kept[0].integer(0);
    return ScoreAnswer{best, rankOf(c, boardId, best, kept[0].integer(1), player), false};
  }

  static std::int64_t rankOf(sql::Connection& c, const std::string& board, std::int64_t score,
                             std::int64_t reachedAt, std::int64_t player) {
    return c.run(kPlayersAbove, rankValues(board, score, reachedAt, player)).at(0).integer(0) + 1;
  }

  // $1..$15 of kPlayersAbove.
  static std::vector<Value> rankValues(const std::string& board, std::int64_t score,
                                       std::int64_t reachedAt, std::int64_t player) {
    std::vector<Value> values{board, score >> (kLevelBits * (kLevels - 1))};
    for (int level = kLevels - 2; level >= 0; --level) {
      // Above s's bucket, below the first bucket of the next one up.
      const std::int64_t bucket = score >> (kLevelBits * level);
      const std::int64_t parent = score >> (kLevelBits * (level + 1));
      values.emplace_back(bucket);
      values.emplace_back((parent + 1) << kLevelBits);
    }
    values.insert(values.end(), {score, reachedAt, player});
    return values;
  }

  const bool postgres_;
  std::timed_mutex writers_;  // SQLite only: see writersTurn
  sql::Pool pool_;
};

}  // namespace

// A database of its own (a test's) that keeps no daily boards answers as one that is away.
DailyAnswer Database::reportDaily(const DailyScore&, std::int64_t, bool, std::string_view,
                                  std::int64_t) {
  throw Unavailable("this database keeps no daily boards");
}
DailyPage Database::dailyTop(std::string_view, int) {
  throw Unavailable("this database keeps no daily boards");
}
DailyPage Database::dailyAround(std::string_view, std::int64_t, int) {
  throw Unavailable("this database keeps no daily boards");
}
std::optional<DailyEntry> Database::dailyEntry(std::string_view, std::int64_t) {
  throw Unavailable("this database keeps no daily boards");
}

bool isPostgresUrl(const std::string& where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<Database> openDatabase(const std::string& where, int connections) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  if (where.empty()) throw std::runtime_error("No database was given: --db needs a file or a URL.");

  const bool postgres = isPostgresUrl(where);
  const std::string name =
      postgres ? "PostgreSQL database " + sql::describePostgres(where) : "SQLite database " + where;
  sql::Pool::Factory factory;
  if (postgres) {
    factory = [where] { return sql::openPostgres(where); };
  } else {
    factory = [where] { return sql::openSqlite(where); };
  }

  std::unique_ptr<sql::Connection> first;
  try {
    first = factory();
    migrate(*first, name);
  } catch (const Failure& failure) {
    throw std::runtime_error("Cannot open the " + name + ": " + failure.what());
  }
  return std::make_unique<SqlDatabase>(std::move(factory), connections, std::move(first));
}

void seedScoresForBenchmark(Database& database, std::string_view board, std::int64_t count,
                            unsigned seed) {
  auto* sqlDatabase = dynamic_cast<SqlDatabase*>(&database);
  if (!sqlDatabase) throw std::invalid_argument("seedScoresForBenchmark needs openDatabase's");
  sqlDatabase->seedScores(board, count, seed);
}

}  // namespace server::db
