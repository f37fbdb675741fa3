#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/store.h"
#include "host/run_replay.h"
#include "server/config.h"
#include "server/db/database.h"
#include "server/metrics.h"

namespace server::runs {

// A store's values as the API and the progress table write them: a JSON object of integers
// and texts, keys in byte order.
nlohmann::json valuesJson(const engine::StoreValues& values);
// The reverse; nothing when `json` is not an object of 32-bit integers and texts.
std::optional<engine::StoreValues> storeValuesOf(const nlohmann::json& json);

// Verifies uploaded runs: takes the next run ready from the database's queue (any server
// process may take any run; see db::Database::claimRun), replays it with the game's own code
// from the progress the server holds for its player (never from values the client sent), and
// records the outcome, the player's new progress and the scores of the verified boards.
//
//   start unknown   RunLog.start.valuesDigest is not the digest of the held progress: the run
//                   began from values this server never had for the player. refused.
//   replay failed   the game did not survive the input. refused.
//   mismatch        replayed, to another end than the run claims: the replay's end counts.
//   verified        replayed to the end it claims.
//
// A replay is pure work on the calling thread (host::replayRun shares only the assets, read
// once), so threads verify side by side; a player's runs still go one at a time, in upload
// order, since the database hands out a run only once the player's earlier ones are done.
class Verifier {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds since 1970, UTC
  // How long a verifier holds a run it took: longer than the longest replay (an hour of play
  // replays in well under a minute), short enough that a killed server's runs do not wait long.
  static constexpr std::int64_t kLeaseMs = 5 * 60 * 1000;

  // `assets` and everything else outlive the verifier.
  Verifier(db::Database& database, const ServerConfig& config, Metrics& metrics,
           const host::ReplayAssets& assets, Clock clock);
  // Stops the threads; a replay under way is finished first (its run stays leased otherwise).
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  // Starts `threads` threads that verify until stop(); 0 starts none.
  void start(int threads);
  void stop();
  // Tells a thread a run was just queued (others are found by looking every kPollMs).
  void wake();

  // Verifies the next run ready, here and now: false when there was none.
  bool verifyNext();

  // What a run's replay from `held` comes to (no database involved): the outcome finishRun
  // records. `heldProgress` is the progress the values came from, nothing for a new player.
  db::RunOutcome judge(const std::string& runBase64,
                       const std::optional<db::Progress>& heldProgress) const;

  // The counted daily run a verified replay finished, read from the values it started from and
  // ended with (game::dailyResultOf): nothing when the run finished none.
  static std::optional<db::DailyScore> dailyScoreOf(const engine::StoreValues& start,
                                                    const engine::StoreValues& end);

  // Records a judged run (finishRun) and counts it; false when its lease or the player's
  // progress moved meanwhile. A daily result that does not rank (the player's day counted
  // already, or a day after the server's tomorrow) is counted as refused.
  bool record(const db::ClaimedRun& claimed, const db::RunOutcome& outcome, double seconds);

 private:
  static constexpr int kPollMs = 250;
  void loop();

  db::Database& db_;
  const ServerConfig& config_;
  Metrics& metrics_;
  const host::ReplayAssets& assets_;
  Clock clock_;

  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace server::runs
