#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/local_game.h"
#include "app/scenario/script_words.h"

namespace app {

// The settings that shape a run before it starts, in one table that the scenario scripts, the
// recordings and the command line all read, and that recordings are written from: a script's
// line "seed 5", a recording's line "seed 5" and the option "--seed 5" are one setting. A new
// setting is one more row here.
struct RunSetting {
  // Where a setting's values go: the host's options, and the first scene.
  struct Target {
    HostOptions& host;
    std::string& scene;
  };

  std::string_view name;    // the script's word; "--" + name on the command line
  std::string_view values;  // what follows it, for messages and --help ("N", "WIDTH HEIGHT"); ""
                            // for a flag
  std::string_view help;
  // Reads the values (as many as `values` names) into the run. Relative paths are taken from
  // `base`: the script's folder, or the working folder for the command line. Throws
  // ScriptError starting with `what`, the setting as the reader's user wrote it ("seed",
  // "--seed").
  void (*read)(const std::vector<Word>& values, const std::filesystem::path& base, Target run,
               std::string_view what);
  // The words that give this setting back after its name, for a recording; nothing when the
  // setting is left out because the run has it at its default.
  std::optional<std::vector<std::string>> (*write)(const HostOptions& host,
                                                   const std::string& scene);

  // How many values follow the name.
  std::size_t valueCount() const;
  // The usage, "seed N".
  std::string usage() const;
};

std::span<const RunSetting> runSettings();

// A path from a script or the command line made absolute from `base`, so that a recording of
// the run names the same place wherever it is replayed from.
std::filesystem::path absoluteFrom(const std::filesystem::path& base, const std::string& path);
// The row of that name, or null.
const RunSetting* findRunSetting(std::string_view name);

}  // namespace app
