#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::db {

// Everything the server knows lives behind this interface, in SQLite or PostgreSQL: no
// process keeps a fact of its own, so any number of servers on one PostgreSQL answer alike.
// Every operation is one short transaction and safe to call from any thread (the
// implementation keeps a pool of connections). Times are milliseconds since 1970, UTC.
//
// Ranks: best score first; equal scores in the order they were reached (`at`), then by player
// number. A rank is counted from score counts kept per bucket in the same transaction as the
// score, so it costs the same on a board of ten players or of millions.

struct Player {
  std::int64_t id = 0;  // random, positive, below 2^53 (exact in every JSON reader)
  std::string name;
  std::int64_t createdAt = 0;
};

struct ScoreAnswer {
  std::int64_t best = 0;  // the player's best on the board after this report
  std::int64_t rank = 0;  // that best's rank, 1 = first
  bool kept = false;      // whether this report's score became the best
  friend bool operator==(const ScoreAnswer&, const ScoreAnswer&) = default;
};

struct BoardRow {
  std::int64_t rank = 0;
  std::int64_t player = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t at = 0;  // when the score was reached
  friend bool operator==(const BoardRow&, const BoardRow&) = default;
};

struct BoardPage {
  std::vector<BoardRow> rows;  // in rank order
  std::int64_t total = 0;      // players on the board
};

struct UnlockAnswer {
  bool unlocked = false;
  std::optional<std::int64_t> at;  // when it was unlocked, if it is
  friend bool operator==(const UnlockAnswer&, const UnlockAnswer&) = default;
};

struct AchievementState {
  std::string achievement;
  double progress = 0;  // the highest reported, 0..100
  std::optional<std::int64_t> unlockedAt;
};

// The database cannot be reached or failed for a reason that is not the request's: the client
// gets 503 and may try again. The message is for the log only.
class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A report id already used for something else (another player, board or value): 409.
class ReportConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// PUT /v1/me/progress after the player's progress was set (by a baseline or a run): 409.
class ProgressExists : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A second counted daily run of one player and day, from another report: 409. The game counts
// only the first run of a day; the later ones are practice.
class AlreadyPlayed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A daily run's figures: its points, how many words it found and the longest of them.
struct DailyScore {
  std::string date;  // "YYYY-MM-DD", the UTC day the run was played for
  std::int64_t score = 0;
  std::int64_t words = 0;
  std::string longest;
  friend bool operator==(const DailyScore&, const DailyScore&) = default;
};

// A daily score report's answer: the player's ranked score of the day after it and its rank
// (0 and 0 while the player is not on the day's board), and whether this report's score is
// the one on it.
struct DailyAnswer {
  std::int64_t score = 0;
  std::int64_t rank = 0;
  bool kept = false;
  friend bool operator==(const DailyAnswer&, const DailyAnswer&) = default;
};

struct DailyRow {
  std::int64_t rank = 0;  // 0 for a row that is not on the board
  std::int64_t player = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t words = 0;
  std::string longest;
  bool verified = false;  // from a run this server replayed
  std::int64_t at = 0;    // when it was reached (a claim's report, a run's upload)
  friend bool operator==(const DailyRow&, const DailyRow&) = default;
};

struct DailyPage {
  std::vector<DailyRow> rows;  // in rank order
  std::int64_t total = 0;      // players on the day's board
  std::optional<DailyRow> me;  // around a player: their row, when it is on the board
};

// What a player's row of a day holds, ranked or not: where it came from.
struct DailyEntry {
  DailyScore score;
  bool verified = false;
  bool ranked = false;
  std::optional<std::string> report;  // the score report that claimed it
  std::optional<std::int64_t> run;    // the verified run that made it
};

// A player's progress as the server holds it: the game store's values that the player's next
// run must start from. Only the server's own replays move it on (docs/server.md, "Runs").
struct Progress {
  std::int64_t revision = 0;       // 1 for the first kept (a baseline or a run), +1 per run
  std::string values = "{}";       // the store's values, a JSON object {key: integer or text}
  std::string digest;              // host::digestText of those values
  bool baseline = false;           // the progress began from values the player sent, not a replay
  std::int64_t baselineScore = 0;  // the baseline's BestScore, which boards do not count
  friend bool operator==(const Progress&, const Progress&) = default;
};

// Run statuses, as the API shows them.
inline constexpr std::string_view kRunQueued = "queued";
inline constexpr std::string_view kRunWaitingVersion = "waiting_version";
inline constexpr std::string_view kRunVerified = "verified";
inline constexpr std::string_view kRunMismatch = "mismatch";
inline constexpr std::string_view kRunRefused = "refused";

// An uploaded run, as POST /v1/runs keeps it.
struct RunUpload {
  std::string report;       // the client's report id (dedup)
  std::string run;          // RunLog::encode() in standard base64, as sent
  std::string fingerprint;  // a hash of `run`: the same report id with another run is a conflict
  std::string gameVersion;
  std::string claimedDigest;  // the digest and score the client says the run ended with
  std::int64_t claimedScore = 0;
};

struct RunState {
  std::int64_t id = 0;  // random, positive, below 2^53
  std::int64_t player = 0;
  std::int64_t seq = 0;  // the player's uploads counted from 1: the order they verify in
  std::string status;    // kRun*
  std::string reason;    // why a run was refused; empty otherwise
  std::string claimedDigest;
  std::int64_t claimedScore = 0;
  std::optional<std::string> replayedDigest;  // once replayed (verified or mismatch)
  std::optional<std::int64_t> replayedScore;
  std::int64_t uploadedAt = 0;
  std::optional<std::int64_t> doneAt;
};

// A run a verifier took: its bytes, the lease that makes it this verifier's until `leaseUntil`,
// and the player's progress when it was taken (what the replay starts from).
struct ClaimedRun {
  std::int64_t id = 0;
  std::int64_t player = 0;
  std::int64_t lease = 0;  // which taking of the run this is: a stale verifier's finish fails
  std::string run;         // base64, as uploaded
  std::optional<Progress> progress;  // nothing: the player has none yet (empty values)
};

// What a verifier found. `progress` is the player's new progress (values and digest; the
// revision and baseline follow from the held one) for a replayed run, nothing for a refused one;
// `scores` the boards the replay ranks on, with the score each counts.
struct RunOutcome {
  std::string status;
  std::string reason;
  std::optional<std::string> replayedDigest;
  std::optional<std::int64_t> replayedScore;
  std::optional<Progress> progress;
  std::vector<std::pair<std::string, std::int64_t>> scores;
  // A verified run that finished the player's counted daily run of a day: ranked on that day's
  // board unless the player has a verified run of that day already (finishRun records it).
  std::optional<DailyScore> daily;
};

class Database {
 public:
  virtual ~Database() = default;

  // Sign-in challenges: a random text the key's owner must sign, good until `expiresAt`.
  virtual void addChallenge(std::string_view challenge, std::string_view publicKey,
                            std::int64_t expiresAt) = 0;
  // Removes the challenge (each is good once). True when it was given to this key and has
  // not expired at `now`.
  virtual bool takeChallenge(std::string_view challenge, std::string_view publicKey,
                             std::int64_t now) = 0;

  // The player of this public key; a new key makes a new player named `name`. An existing
  // player is renamed when `name` is given. Nothing, and nothing made, for a new key without a
  // name.
  virtual std::optional<Player> signIn(std::string_view publicKey,
                                       std::optional<std::string_view> name, std::int64_t now) = 0;
  // Sessions: only the hash of the token is ever stored.
  virtual void addSession(std::string_view tokenHash, std::int64_t player,
                          std::int64_t expiresAt) = 0;
  // The session's player, when the hash is known and has not expired at `now`.
  virtual std::optional<std::int64_t> sessionPlayer(std::string_view tokenHash,
                                                    std::int64_t now) = 0;

  virtual std::optional<Player> player(std::int64_t id) = 0;
  virtual void rename(std::int64_t player, std::string_view name) = 0;

  // Keeps `score` as the player's best when it is higher than the best kept (an equal score
  // keeps the earlier time). `report` makes it idempotent: the same report again changes
  // nothing and answers what it answered the first time; the same report id with another
  // player, board or score throws ReportConflict. A score outside 0..2^31-1 is the caller's
  // mistake (the API refuses it first): std::invalid_argument.
  virtual ScoreAnswer submitScore(std::string_view board, std::int64_t player, std::int64_t score,
                                  std::string_view report, std::int64_t now) = 0;
  // A score reported to a board that ranks only verified runs: kept as a report (idempotent
  // and conflicting exactly as submitScore) without ranking. Answers the player's best and rank
  // as the board holds them (0 and 0 when the player is not on it), never kept.
  virtual ScoreAnswer claimScore(std::string_view board, std::int64_t player, std::int64_t score,
                                 std::string_view report, std::int64_t now) = 0;
  // The first `limit` rows of the board.
  virtual BoardPage top(std::string_view board, int limit) = 0;
  // Up to `radius` rows above the player, the player, up to `radius` rows below; no rows when
  // the player has no score on the board.
  virtual BoardPage aroundPlayer(std::string_view board, std::int64_t player, int radius) = 0;

  // Keeps the highest progress reported (0..100); at 100 the achievement is unlocked, once,
  // at that time. Idempotent by `report` as submitScore. A progress outside 0..100 (or NaN)
  // is the caller's mistake: std::invalid_argument.
  virtual UnlockAnswer reportProgress(std::string_view achievement, std::int64_t player,
                                      double progress, std::string_view report,
                                      std::int64_t now) = 0;
  // The player's achievements that have any progress, by id.
  virtual std::vector<AchievementState> achievements(std::int64_t player) = 0;

  // Runs. An upload joins the queue as the player's next (seq); `waiting` marks one of a game
  // version this server cannot replay. The same report again answers the run it made; the same
  // report id with another player or run throws ReportConflict.
  virtual RunState addRun(std::int64_t player, const RunUpload& upload, bool waiting,
                          std::int64_t now) = 0;
  virtual std::optional<RunState> run(std::int64_t id) = 0;
  // The player's progress; nothing before the first baseline or run.
  virtual std::optional<Progress> progress(std::int64_t player) = 0;
  // Sets a player's first progress from values they sent (revision 1, a baseline). Idempotent
  // by `report`, answering the progress as it is now; ProgressExists once the player has any
  // progress from another report.
  virtual Progress setBaseline(std::int64_t player, std::string_view report, const Progress& values,
                               std::int64_t now) = 0;
  // Takes the oldest run of `gameVersion` that no verifier holds (or whose lease ran out at
  // `now`) and whose player has no earlier run still to verify, leased until `leaseUntil`.
  // Nothing when no run is ready.
  virtual std::optional<ClaimedRun> claimRun(std::string_view gameVersion, std::int64_t now,
                                             std::int64_t leaseUntil) = 0;
  // Records what the verifier found, the player's new progress and the boards' scores, in one
  // transaction. False, and nothing changed, when the run's lease was taken by another
  // verifier meanwhile or the player's progress moved since it was claimed (the run is then
  // verified again once its lease runs out).
  virtual bool finishRun(const ClaimedRun& claimed, const RunOutcome& outcome,
                         std::int64_t now) = 0;

  // Daily boards: one a UTC day ("YYYY-MM-DD"), one row a player at most; ranked as the other
  // boards (higher score first, then earlier, then by player number).
  //
  // A client's report of its counted daily run. `ranks`: it goes on the day's board (a server
  // that does not verify runs); otherwise it is kept unranked until the run's replay replaces
  // it. Idempotent by `report` as submitScore (the same report again answers alike; the same
  // id with another player, day or score is ReportConflict). AlreadyPlayed when the player's
  // row of that day came from another report, or from a replay that ended otherwise (a report
  // of the replayed run's own figures is answered, never kept).
  virtual DailyAnswer reportDaily(const DailyScore& daily, std::int64_t player, bool ranks,
                                  std::string_view report, std::int64_t now);
  // The first `limit` rows of a day's board.
  virtual DailyPage dailyTop(std::string_view date, int limit);
  // Up to `radius` rows above the player, the player, up to `radius` below, and the player's
  // row as `me`; no rows and no `me` when the player is not on the day's board.
  virtual DailyPage dailyAround(std::string_view date, std::int64_t player, int radius);
  // The player's row of a day, ranked or not.
  virtual std::optional<DailyEntry> dailyEntry(std::string_view date, std::int64_t player);
};

// Opens the database a --db value names: "postgresql://..." (or "postgres://...") for
// PostgreSQL, anything else is a SQLite file (made when absent, in WAL mode). Runs the
// migrations that are not yet applied. Throws std::runtime_error with a sentence naming the
// database when it cannot be opened or is newer than this program.
// Whether a --db value names PostgreSQL ("postgresql://..." or "postgres://...").
bool isPostgresUrl(const std::string& where);

std::unique_ptr<Database> openDatabase(const std::string& where, int connections);

// For bench/server only: `count` more players with random scores (0..200,000, in tens) on
// `board`, written straight into the tables with the board's rank counts made afresh.
void seedScoresForBenchmark(Database& database, std::string_view board, std::int64_t count,
                            unsigned seed);

}  // namespace server::db
