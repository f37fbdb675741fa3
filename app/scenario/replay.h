#pragma once

#include <filesystem>
#include <ostream>

#include "app/cli/run_setup.h"
#include "app/scenario/recording.h"

namespace app {

// Plays a recording again frame for frame: the same settings, each event after the same
// number of frames, the same number of frames in all. When the recording kept its end state,
// the replay's is compared with it and each difference is printed on `err`. Returns 0 when the
// replay ended alike (or nothing was kept to compare), 1 when it did not, 2 when it could not
// start. `setup.recordTo` is not used.
int replayRecording(const Recording& recording, const std::filesystem::path& file,
                    const RunSetup& setup, std::ostream& out, std::ostream& err);

// Reads the file first; a malformed one is reported as "file:line: ..." and returns 2.
int replayFile(const std::filesystem::path& file, const RunSetup& setup, std::ostream& out,
               std::ostream& err);

}  // namespace app
