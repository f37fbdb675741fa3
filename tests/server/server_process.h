#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/server/device.h"

namespace server::testing {

// The real wordslice-server in a child process, on a free loopback port. Its stdout and
// stderr go to files in `folder` (read back for messages).
// The game's defaults with the game's board unverified (it ranks reported scores).
inline constexpr const char* kClaimedScoresConfig =
    WORDSLICE_SOURCE_DIR "/tests/server/claimed_scores.json";

class ServerProcess {
 public:
  // Starts the program with `arguments` (and `--listen 127.0.0.1:0` unless they name where),
  // and waits (at most 30 s) for its "listening on" line. Throws std::runtime_error with its
  // stderr when it exits first. Without a --config among `arguments` it runs on
  // kClaimedScoresConfig: the game's defaults, but with the game's board ranking the scores
  // reported to it, as the tests of reported scores (and the game's online client) expect;
  // the default's verified board is tested with a --config of its own.
  ServerProcess(const std::string& folder, std::vector<std::string> arguments);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  // SIGTERM, then its exit status (waits at most 30 s, then kills it and returns -1).
  int terminate();
  // SIGKILL at once, and reaped.
  void kill();
  std::string errors() const;

  // Runs the program to its end (for the ones that must refuse to start): its exit status and
  // its stderr.
  static std::pair<int, std::string> runToEnd(const std::string& folder,
                                              std::vector<std::string> arguments);

 private:
  std::string folder_;
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

}  // namespace server::testing
