#pragma once

namespace app {

// The whole command line: parses it, then plays windowed or headless, runs a scenario or
// replays a recording. Returns the process's exit code (2 for a bad command line).
int runProgram(int argc, char** argv);

}  // namespace app
