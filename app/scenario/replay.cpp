/*
 * Starts a host with the recorded settings, alternates between stepping to an event's frame and
 * applying the event, then steps on to the recorded frame count. A stop signal ends the run with
 * its own exit code; otherwise the final state is compared with the recorded one, if that was
 * kept. Once a host exists, each return goes through finishRun.
 */
#include "app/scenario/replay.h"

#include "app/scenario/scenario.h"
#include "engine/platform/stop_signals.h"

namespace app {

int replayRecording(const Recording& recording, const std::filesystem::path& file,
                    const RunSetup& setup, std::ostream& out, std::ostream& err) {
  std::unique_ptr<LocalGame> host =
      startHost(recording.host, recording.scene, setup, file.string(), err);
  if (!host) return 2;
  // The recorded run stopped stepping once the game asked to quit; so does its replay.
  auto stepTo = [&](std::int64_t frame) {
    // frame is a total, not a number of steps: events at 10, 10 and 25 take 10, 0 and 15 steps.
    while (host->frameCount() < frame && !host->quitRequested() &&
           !engine::StopSignals::requested())
      host->step();
  };
  for (const Recording::Entry& entry : recording.events) {
    stepTo(entry.frame);
    entry.event.apply(*host);
  }
  stepTo(recording.frames);
  if (setup.inspect) setup.inspect(*host);
  // Tested before the comparison, because an interrupted run could differ from the recorded end
  // merely by stopping early.
  if (engine::StopSignals::requested()) {
    err << file.string() << ": stopped by signal " << engine::StopSignals::received()
        << " at frame " << host->frameCount() << "\n";
    return finishRun(*host, engine::StopSignals::exitCode(), file.string(), err);
  }

  // Counts the frames really run, which can be fewer than recording.frames when the game quits
  // early.
  const std::string summary = std::to_string(host->frameCount()) + " frames, " +
                              std::to_string(recording.events.size()) + " events";
  if (!recording.end) {
    out << "replayed " << summary << "\n";
    return finishRun(*host, 0, file.string(), err);
  }
  const std::vector<std::string> differences =
      recording.end->differences(Snapshot::of(host->world()));
  if (differences.empty()) {
    out << "replayed " << summary << ": the same end as recorded\n";
    return finishRun(*host, 0, file.string(), err);
  }
  err << file.string() << ": the replay ended differently from the recording (recorded, then "
      << "replayed):\n";
  for (const std::string& d : differences) err << "  " << d << "\n";
  return finishRun(*host, 1, file.string(), err);
}

int replayFile(const std::filesystem::path& file, const RunSetup& setup, std::ostream& out,
               std::ostream& err) {
  Recording recording;
  try {
    recording = Recording::load(file);
  } catch (const ScenarioError& e) {
    err << e.what();
    return 2;
  }
  return replayRecording(recording, file, setup, out, err);
}

}  // namespace app
