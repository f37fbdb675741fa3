#pragma once

#include <cstdint>
#include <vector>

#include "host/run_log.h"

namespace host {

// Gathers one run as it is played: the events fed between frames, kept aside until the next
// frame shows which run they belong to (a frame that loads a scene begins a new run, and the
// events fed before it are that run's first), and the frames stepped, runs of equal frames
// kept as one event.
class RunRecorder {
 public:
  // A new run from `start`. The events fed since the last frame stay: they are its first.
  void begin(RunStart start);
  bool running() const { return running_; }
  const RunStart& start() const { return run_.start; }

  // An input fed before the next frame.
  void fed(RunEvent event);
  // A frame of `micros` microseconds (0: the fixed frame) was stepped; the events fed before
  // it join the run first.
  void stepped(std::uint32_t micros);
  // The run as gathered, with its claim, and no run after it until the next begin(). The
  // events fed since the last frame did not reach the game in this run and are left out.
  RunLog finish(RunClaim claim);

 private:
  RunLog run_;
  std::vector<RunEvent> fed_;
  bool running_ = false;
};

}  // namespace host
