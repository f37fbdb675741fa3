#pragma once

namespace engine {

// SIGTERM and SIGINT as a request to stop: install() sets handlers that only record the
// signal, and every long loop of the program (headless frames, a screenshot's frames, a
// scenario, a replay, the window) asks requested() between frames and ends cleanly, so the
// store commits what the last frame wrote and closes. The handlers reset themselves: a second
// signal ends the program at once, as if none were installed.
class StopSignals {
 public:
  // Safe to call more than once.
  static void install();
  static bool requested();
  // The signal received, 0 before any.
  static int received();
  // The exit code of a program stopped by received(): 128 + its number, as a shell reports a
  // program killed by it.
  static int exitCode();
  // Forgets a received signal (tests).
  static void clear();
};

}  // namespace engine
