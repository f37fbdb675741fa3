#include "app/cli/program.h"
#include "engine/platform/stop_signals.h"

int main(int argc, char** argv) {
  // SIGTERM and SIGINT end every run cleanly at the next frame, with the store committed.
  engine::StopSignals::install();
  return app::runProgram(argc, argv);
}
