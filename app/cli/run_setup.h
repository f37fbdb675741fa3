#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/local_game.h"

namespace app {

// How the scenario runner and the replayer are called, besides the script itself.
struct RunSetup {
  const char* argv0 = nullptr;  // for the default assets folder
  bool echoLog = false;         // show the game's debug log on stderr while it runs
  std::optional<std::filesystem::path> recordTo;  // the runner writes the run's input here
  // Called once the host exists, before the first scene loads: tests add their own classes
  // to the registry and their scenes to the resources here.
  std::function<void(LocalGame&)> prepare;
  // Called after the last step of a scenario (or the last frame of a replay), before the host
  // closes: tests read the store and the world here.
  std::function<void(LocalGame&)> inspect;
};

// Builds the host and loads the first scene. When that cannot be done it prints one message
// on `err` ("<where>: store: ...", "<where>: scene "X": ...") and returns null; a store file
// that was kept aside is told on `err` in its one sentence, and the run goes on.
//
// The log's notices for the player (a word list that cannot be read) go to `err` as they
// come, once each; `err` must outlive the host.
std::unique_ptr<LocalGame> startHost(HostOptions options, const std::string& scene,
                                     const RunSetup& setup, const std::string& where,
                                     std::ostream& err);

// The exit code when the progress of a run could not be saved at its end: the disk is full
// or the file cannot be written any more.
inline constexpr int kExitNotSaved = 3;

// Ends a run that would exit with `code`: commits what is pending and, when that fails, says
// so in one line on `err` and returns kExitNotSaved in place of a success (0) or a failed
// expectation (1); other codes stay.
int finishRun(LocalGame& host, int code, const std::string& where, std::ostream& err);

}  // namespace app
