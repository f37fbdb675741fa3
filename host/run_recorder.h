#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/run_log.h"

namespace host {

// Gathers one run as it is played: the events fed between frames, then each frame as it
// begins, runs of equal frames kept as one event. A frame that loads a scene begins a new run;
// the frame and the events fed before it are that run's first, so a run that ends in such a
// frame gives them up to the next.
class RunRecorder {
 public:
  // A new run from `start`. The events fed since the last frame stay: they are its first, after
  // the frame under way when it began in one (a scene load).
  void begin(RunStart start);
  bool running() const { return running_; }
  const RunStart& start() const { return run_.start; }
  // The run's events so far, the frame under way included; the last is always a Frames event
  // that may still grow.
  const std::vector<RunEvent>& events() const { return run_.events; }
  // Changes with every begin(): tells one run from the next.
  std::uint64_t generation() const { return generation_; }

  // An input fed before the next frame.
  void fed(RunEvent event);
  // A frame of `micros` microseconds (0: the fixed frame) begins; the events fed before it join
  // the run first.
  void frameBegins(std::uint32_t micros);
  // The frame has run: from now on it belongs to the run whatever comes.
  void frameEnds() { underWay_.reset(); }
  // The run as gathered, with its claim, and no run after it until the next begin(). Within a
  // frame (a scene load), the frame under way and the events fed before it are not this run's
  // and are left out (a begin() within the same frame takes them); the events fed since the
  // last frame never reached the game and are left out too.
  RunLog finish(RunClaim claim);

 private:
  // The frame under way and the events fed before it, as they were added to the run.
  struct UnderWay {
    std::vector<RunEvent> fed;
    std::uint32_t micros = 0;
    bool merged = false;  // the frame was counted into the run's last Frames event
  };
  void addFrame(std::uint32_t micros);

  RunLog run_;
  std::vector<RunEvent> fed_;
  std::optional<UnderWay> underWay_;
  std::uint64_t generation_ = 0;
  bool running_ = false;
};

}  // namespace host
