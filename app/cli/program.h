#pragma once

#include <ostream>

namespace app {

// The whole command line: parses it, then plays windowed or headless, runs a scenario or
// replays a recording. Returns the process's exit code: 0 done, 1 a scenario's expectation
// failed or a replay ended differently, 2 a bad command line, script, scene or store (a store
// another copy of the game runs with, a named file that is not a store), 3 the progress could
// not be saved at the end (kExitNotSaved), 128 + N stopped by signal N (SIGINT, SIGTERM; see
// engine::StopSignals, which main() installs).
int runProgram(int argc, char** argv);
// The same with the program's two output streams given, for tests.
int runProgram(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace app
