/*
 * Wraps the two ends of a run: startHost turns store and scene errors into one printed line and a
 * null host, and finishRun ends the host's runs, saves, and settles the exit code.
 */
#include "app/cli/run_setup.h"

#include "engine/core/scene_loader.h"
#include "engine/store/data_dir.h"

namespace app {

std::unique_ptr<LocalGame> startHost(HostOptions options, const std::string& scene,
                                     const RunSetup& setup, const std::string& where,
                                     std::ostream& err) {
  options.argv0 = setup.argv0;
  options.echoLog = setup.echoLog;
  std::unique_ptr<LocalGame> host;
  try {
    host = std::make_unique<LocalGame>(std::move(options));
  } catch (const engine::StoreError& e) {
    err << where << ": store: " << e.what() << "\n";
    return nullptr;
  } catch (const engine::SceneError& e) {
    err << where << ": " << e.what() << "\n";
    return nullptr;
  }
  if (host->storeNotice()) err << *host->storeNotice() << "\n";
  // Set before prepare and the first scene load, so that notices raised during either are printed
  // too.
  host->log().setNoticeSink([&err](std::string_view sentence) { err << sentence << "\n"; });
  if (setup.prepare) setup.prepare(*host);
  try {
    host->start(scene);
  } catch (const engine::SceneError& e) {
    err << where << ": scene \"" << scene << "\": " << e.what() << "\n";
    return nullptr;
  }
  return host;
}

int finishRun(LocalGame& host, int code, const std::string& where, std::ostream& err) {
  // The run under way ends with the program, and goes out with the others.
  host.finishRuns();
  const std::optional<std::string> problem = host.saveNow();
  // Saving is tried whatever the code is, but a failure is reported only over 0 or 1; a 2 or a 130
  // is returned unchanged and without a message.
  if (!problem || (code != 0 && code != 1)) return code;
  err << where << ": the progress of this run could not be saved: " << *problem << "\n";
  return kExitNotSaved;
}

}  // namespace app
