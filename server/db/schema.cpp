#include "server/db/schema.h"

#include <chrono>

namespace server::db {

namespace {

// The key of the advisory lock migrations hold on PostgreSQL: any fixed number, the same in
// every build ("wordslic" in ASCII).
constexpr std::int64_t kMigrationLock = 0x776f7264736c6963;

// Types are written so that both databases read them alike: BIGINT is SQLite's INTEGER
// affinity, DOUBLE PRECISION its REAL; times are milliseconds since 1970, UTC.
const std::vector<Migration> kMigrations = {
    {1,
     "players, sign-in challenges and sessions",
     {
         R"(CREATE TABLE players (
              id BIGINT PRIMARY KEY,
              public_key TEXT NOT NULL UNIQUE,
              name TEXT NOT NULL,
              created_at BIGINT NOT NULL))",
         R"(CREATE TABLE challenges (
              challenge TEXT PRIMARY KEY,
              public_key TEXT NOT NULL,
              expires_at BIGINT NOT NULL))",
         "CREATE INDEX challenges_by_expiry ON challenges (expires_at)",
         R"(CREATE TABLE sessions (
              token_hash TEXT PRIMARY KEY,
              player_id BIGINT NOT NULL REFERENCES players (id),
              expires_at BIGINT NOT NULL))",
         "CREATE INDEX sessions_by_expiry ON sessions (expires_at)",
     }},
    {2,
     "scores with their rank counts, achievements and the reports that made them",
     {
         // A player's best on a board, and when it was first reached.
         R"(CREATE TABLE scores (
              board TEXT NOT NULL,
              player_id BIGINT NOT NULL REFERENCES players (id),
              score BIGINT NOT NULL,
              reached_at BIGINT NOT NULL,
              PRIMARY KEY (board, player_id)))",
         // Rank order. Pages of the board are ranges of it, and so are the players with the
         // same score reached earlier, the one part of a rank that is counted row by row.
         "CREATE INDEX scores_by_rank ON scores (board, score DESC, reached_at, player_id)",
         // How many players' bests fall in each bucket of scores, at six sizes of bucket
         // (level L counts score >> 6L), a bucket of the coarse levels split in shards by
         // player so that concurrent writers rarely wait on the same row.
         R"(CREATE TABLE rank_counts (
              board TEXT NOT NULL,
              level BIGINT NOT NULL,
              bucket BIGINT NOT NULL,
              shard BIGINT NOT NULL,
              n BIGINT NOT NULL,
              PRIMARY KEY (board, level, bucket, shard)))",
         R"(CREATE TABLE achievements (
              player_id BIGINT NOT NULL REFERENCES players (id),
              achievement TEXT NOT NULL,
              progress DOUBLE PRECISION NOT NULL,
              unlocked_at BIGINT,
              PRIMARY KEY (player_id, achievement)))",
         // Every score or progress report by its id, with what was reported and what it was
         // answered, so a report sent again is answered alike and changes nothing.
         R"(CREATE TABLE reports (
              id TEXT PRIMARY KEY,
              player_id BIGINT NOT NULL REFERENCES players (id),
              kind TEXT NOT NULL,
              target TEXT NOT NULL,
              value DOUBLE PRECISION NOT NULL,
              answer_best BIGINT,
              answer_rank BIGINT,
              answer_kept BIGINT,
              answer_unlocked BIGINT,
              answer_at BIGINT,
              reported_at BIGINT NOT NULL))",
     }},
    {3,
     "uploaded runs waiting to be verified, and the progress their replays keep",
     {
         // One uploaded run. `bytes` is the run as sent (RunLog::encode() in base64). A run is
         // the player's `seq`-th upload and verifies only once the ones before it are done;
         // `lease` counts the times a verifier took it, and `lease_until` says until when the
         // one that took it last holds it (a killed verifier's run is taken again after it).
         R"(CREATE TABLE runs (
              id BIGINT PRIMARY KEY,
              player_id BIGINT NOT NULL REFERENCES players (id),
              report TEXT NOT NULL,
              seq BIGINT NOT NULL,
              game_version TEXT NOT NULL,
              bytes TEXT NOT NULL,
              status TEXT NOT NULL,
              reason TEXT,
              claimed_digest TEXT NOT NULL,
              claimed_score BIGINT NOT NULL,
              replayed_digest TEXT,
              replayed_score BIGINT,
              lease BIGINT NOT NULL,
              lease_until BIGINT,
              uploaded_at BIGINT NOT NULL,
              done_at BIGINT,
              UNIQUE (player_id, seq)))",
         // The runs still to verify, oldest first: what a verifier looks through.
         "CREATE INDEX runs_to_verify ON runs (uploaded_at, id)"
         " WHERE status IN ('queued', 'waiting_version')",
         // A player's progress: the store's values their next run must start from.
         R"(CREATE TABLE progress (
              player_id BIGINT PRIMARY KEY REFERENCES players (id),
              revision BIGINT NOT NULL,
              store_values TEXT NOT NULL,
              digest TEXT NOT NULL,
              baseline BIGINT NOT NULL,
              baseline_score BIGINT NOT NULL,
              updated_at BIGINT NOT NULL))",
     }},
    {4,
     "the daily challenge's boards, one a UTC day",
     {
         // A player's counted run of one day ("YYYY-MM-DD"), at most one: what a score report
         // claimed (`report`) or what a verified replay made (`run_id`, `verified` 1). Only
         // `ranked` rows are on the day's board; a claim on a server that verifies runs waits
         // unranked for its replay. `reached_at` orders equal scores, as on the other boards.
         R"(CREATE TABLE daily_scores (
              day TEXT NOT NULL,
              player_id BIGINT NOT NULL REFERENCES players (id),
              score BIGINT NOT NULL,
              words BIGINT NOT NULL,
              longest TEXT NOT NULL,
              verified BIGINT NOT NULL,
              ranked BIGINT NOT NULL,
              report TEXT,
              run_id BIGINT,
              reached_at BIGINT NOT NULL,
              PRIMARY KEY (day, player_id)))",
         // Rank order of a day's board.
         "CREATE INDEX daily_scores_by_rank"
         " ON daily_scores (day, ranked, score DESC, reached_at, player_id)",
     }},
};

// The tables the steps make, for telling our database from somebody else's.
constexpr std::string_view kOurTables[] = {
    "schema_migrations", "players", "challenges", "sessions", "scores",      "rank_counts",
    "achievements",      "reports", "runs",       "progress", "daily_scores"};

bool isOurs(std::string_view table) {
  for (std::string_view ours : kOurTables)
    if (table == ours) return true;
  return false;
}

// Before the first step: a database that already holds tables without our schema_migrations
// belongs to something else. A SQLite file is one program's, so any table says so; a
// PostgreSQL database may be shared, so only a table of one of our names does (ours would
// fail on it, or worse, use it).
void refuseSomebodyElses(sql::Connection& connection, const std::string& name) {
  const bool sqlite = connection.dialect() == sql::Dialect::kSqlite;
  const sql::Rows tables = connection.run(
      sqlite ? "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"
               " ORDER BY name"
             : "SELECT CAST(table_name AS TEXT) FROM information_schema.tables"
               " WHERE table_schema = current_schema() ORDER BY table_name");
  std::string found;
  bool migrated = false;
  for (const sql::Row& row : tables) {
    const std::string& table = row.text(0);
    if (table == "schema_migrations") migrated = true;
    if (sqlite || isOurs(table)) found += (found.empty() ? "" : ", ") + table;
  }
  if (!migrated && !found.empty()) {
    throw std::runtime_error("The database " + name + " holds tables this server did not make (" +
                             found +
                             ") and none of its own; nothing was added to it. Give --db a "
                             "new file or an empty database.");
  }
}

std::int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

const std::vector<Migration>& migrations() {
  return kMigrations;
}

int latestSchemaVersion() {
  return kMigrations.back().version;
}

int migrate(sql::Connection& connection, const std::string& name, int target) {
  connection.begin(sql::Access::kWrite);
  try {
    if (connection.dialect() == sql::Dialect::kPostgres) {
      // Held to the end of this transaction: a second server starting now waits here, then
      // finds the steps done. A step may build an index over many rows, so no time limit.
      connection.run("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
      connection.run("SET LOCAL statement_timeout = 0");
    }
    refuseSomebodyElses(connection, name);
    connection.run(R"(CREATE TABLE IF NOT EXISTS schema_migrations (
                        version BIGINT PRIMARY KEY,
                        description TEXT NOT NULL,
                        applied_at BIGINT NOT NULL))");
    const std::int64_t current =
        connection.run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").at(0).integer(0);
    if (current > latestSchemaVersion()) {
      throw std::runtime_error("The database " + name + " is at schema version " +
                               std::to_string(current) + ", newer than this wordslice-server (" +
                               std::to_string(latestSchemaVersion()) +
                               "); run a newer server on it, or give --db another database.");
    }
    int ran = 0;
    for (const Migration& step : kMigrations) {
      if (step.version <= current || step.version > target) continue;
      for (std::string_view statement : step.statements) connection.run(statement);
      connection.run(
          "INSERT INTO schema_migrations (version, description, applied_at) VALUES ($1, $2, $3)",
          {std::int64_t{step.version}, std::string(step.description), wallClockMs()});
      ++ran;
    }
    connection.commit();
    return ran;
  } catch (...) {
    connection.rollback();
    throw;
  }
}

}  // namespace server::db
