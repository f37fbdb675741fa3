#include "engine/platform/stop_signals.h"

#include <signal.h>

#include <csignal>

namespace engine {

namespace {

volatile std::sig_atomic_t gReceived = 0;

extern "C" void recordStop(int signal) {
  gReceived = signal;
}

}  // namespace

void StopSignals::install() {
  struct sigaction action {};
  action.sa_handler = recordStop;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume; the loops see the flag at the next frame.
  action.sa_flags =
      static_cast<int>(static_cast<unsigned>(SA_RESTART) | static_cast<unsigned>(SA_RESETHAND));
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool StopSignals::requested() {
  return gReceived != 0;
}

int StopSignals::received() {
  return gReceived;
}

int StopSignals::exitCode() {
  return 128 + gReceived;
}

void StopSignals::clear() {
  gReceived = 0;
}

}  // namespace engine
