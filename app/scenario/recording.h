#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/local_game.h"
#include "app/scenario/input_event.h"
#include "app/scenario/snapshot.h"

namespace app {

// The input of one run, frame by frame: the settings it started from, every event with the
// number of frames run before it, how many frames the run took, and what the screen showed at
// its end. With the fixed frame step and the seeded random numbers that is all a replay needs
// to play the run again exactly. The text form is in docs/scenarios.md.
struct Recording {
  struct Entry {
    std::int64_t frame = 0;  // frames run before the event
    InputEvent event;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  HostOptions host;  // seed, store, assets, scenes, screen and the two failure flags
  std::string scene;
  std::vector<Entry> events;
  std::int64_t frames = 0;
  std::optional<Snapshot> end;

  void write(std::ostream& out) const;
  // Throws ScenarioError ("file:line: ..." for each malformed line). Relative paths are
  // taken from the recording's folder.
  static Recording parse(std::string_view text, const std::filesystem::path& file);
  static Recording load(const std::filesystem::path& file);
};

}  // namespace app
