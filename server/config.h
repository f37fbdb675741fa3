#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A --config file that cannot be used: the message names the file and what is wrong with it.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A token bucket: `perSecond` requests a second on average, up to `burst` at once.
struct RateLimit {
  double perSecond = 0;
  double burst = 0;
};

// What one server knows and allows: its leaderboards and achievements (requests naming any
// other id are 404), the web origins that may call it from a browser, its rate limits and the
// lifetimes of sign-in challenges and sessions, and how runs are verified. Without a --config
// file it is the game's own board (verified: it ranks replayed runs only) and five
// achievements, with the thresholds the game grants them at.
struct ServerConfig {
  struct Leaderboard {
    std::string id;
    std::string title;
    // Ranks only the scores the server replayed from uploaded runs (docs/server.md, "Runs"):
    // a score report is answered and kept as a claim, but does not rank.
    bool verified = false;
  };
  struct Achievement {
    std::string id;
    std::string name;
    int threshold = 0;  // the score the game grants it at (shown to clients; not enforced)
  };

  std::vector<Leaderboard> leaderboards;
  std::vector<Achievement> achievements;
  std::vector<std::string> corsOrigins;  // exact "scheme://host[:port]" texts
  RateLimit perAddress{50, 200};
  RateLimit perPlayer{20, 60};
  std::int64_t challengeSeconds = 60;
  std::int64_t sessionSeconds = 24 * 3600;
  // Threads replaying uploaded runs; nothing means one per hardware thread. 0 starts none
  // (tests verify by hand, with Verifier::verifyNext).
  std::optional<int> verifyThreads;
  // The game's assets folder the replays read; empty means engine::Resources::defaultRoot.
  std::string assets;

  // The game's own table (game/settings.h).
  static ServerConfig gameDefaults();
  // A JSON file; keys left out keep the defaults above, unknown keys are an error (a misspelt
  // key would otherwise be silently ignored).
  static ServerConfig load(const std::string& path);
  static ServerConfig parse(std::string_view text, const std::string& nameForErrors);

  bool knowsLeaderboard(std::string_view id) const;
  const Leaderboard* leaderboard(std::string_view id) const;
  const Achievement* achievement(std::string_view id) const;
  bool allowsOrigin(std::string_view origin) const;
};

}  // namespace server
