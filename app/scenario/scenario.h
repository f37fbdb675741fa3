#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/local_game.h"
#include "app/scenario/expectation.h"
#include "app/scenario/input_event.h"

namespace app {

// A script that every line of was read and checked; the message lists each malformed line
// as "file:line: what is wrong", one a line.
class ScenarioError : public std::runtime_error {
 public:
  explicit ScenarioError(const std::string& what) : std::runtime_error(what) {}
};

// A scenario script read into settings and steps (the format is in docs/scenarios.md).
// Settings come first and shape the run; the steps then play it in order.
struct Scenario {
  struct Step {
    enum class Kind {
      Frames,        // wait N frames, frames N
      Seconds,       // wait 2.5s: until the game clock has moved on that far
      Services,      // wait services: until the game services have nothing under way
      Event,         // down/move/up X Y, key, click, ad, set
      WorldPointer,  // down/move/up world X Y Z: projected through the main camera
      Drag,          // drag X1 Y1 X2 Y2 over N frames (or drag world with two points)
      Expect,
      Dump,
      Screenshot,  // screenshot FILE: the frame on screen now, as a PNG
      Restart,     // restart: the game closes and starts again on the same store
    };
    Kind kind = Kind::Frames;
    int line = 0;
    std::string source;  // the line as written, trimmed
    std::int64_t frames = 0;
    double seconds = 0;
    InputEvent event;  // Event; WorldPointer: its kind
    bool world = false;
    engine::Vec3 from{}, to{};
    Expectation expectation;
    std::filesystem::path picture;  // Screenshot, made absolute beside the script
  };

  std::filesystem::path file;
  // Scenarios play on a store in memory unless they name a file; paths in the settings are
  // relative to the script's folder.
  HostOptions host;
  std::string scene = "Splash";
  int sceneLine = 0;
  std::vector<Step> steps;

  // Reads a whole script; throws ScenarioError listing every malformed line.
  static Scenario parse(std::string_view text, const std::filesystem::path& file);
  // Reads the file; a file that cannot be read is a ScenarioError too.
  static Scenario load(const std::filesystem::path& file);
};

}  // namespace app
