#pragma once

#include <filesystem>
#include <ostream>

#include "app/cli/run_setup.h"
#include "app/scenario/scenario.h"

namespace app {

// Plays a scenario headless at the fixed frame step. Each failed expectation (and each step
// that could not be done, like a click on a missing object) prints
// "file:line: expected X, found Y" on `err`; dumps go to `out`, and so does the closing
// "N passed, N failed". Returns 0 when every expectation held, 1 otherwise, and 2 when the
// run could not start (store, scene) or its recording could not be written.
int runScenario(const Scenario& scenario, const RunSetup& setup, std::ostream& out,
                std::ostream& err);

// Reads the script first: any malformed line is reported as "file:line: ..." and returns 2
// before anything runs.
int runScenarioFile(const std::filesystem::path& script, const RunSetup& setup, std::ostream& out,
                    std::ostream& err);

}  // namespace app
