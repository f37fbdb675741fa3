#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/store/store.h"
#include "host/run_log.h"

namespace host {

// The game's own files a replay reads (the word list and every scene), read once and then only
// read from, so that any number of replays on any threads can share one.
class ReplayAssets {
 public:
  // Reads the assets folder of a built or installed game (engine::Resources::defaultRoot).
  // Throws std::runtime_error naming the file when the word list or a scene cannot be read.
  explicit ReplayAssets(const std::filesystem::path& root);
  // Texts by resource name ("dictionary", "scenes/Start.json"), for a platform without files
  // (the web page, tests).
  explicit ReplayAssets(std::map<std::string, std::string, std::less<>> texts);

  const std::map<std::string, std::string, std::less<>>& texts() const { return texts_; }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

// What a replay ended with.
struct ReplayResult {
  bool replayed = false;  // false: it could not run to its end (`problem` says why)
  std::string problem;
  engine::StoreValues endValues;  // the store's values after the run's last frame
  RunClaim reached;               // the same, as a claim: compare it with the run's own
  std::int64_t frames = 0;        // frames stepped
};

// Plays a run again on a platform of its own, with no window, sound or network: a store in
// memory holding `startValues`, the local game services' profile and the house
// advertisements, as a player's game has them. It does not look at the run's claim, nor check
// that `startValues` are the ones the run says it began from: the caller decides which values
// a run is replayed from (the server: the progress it holds). Safe to call on several threads
// at once. A run whose input breaks the game (a fault the game does not survive) is not
// replayed, with the fault as the problem.
ReplayResult replayRun(const RunLog& run, const engine::StoreValues& startValues,
                       const ReplayAssets& assets);

}  // namespace host
