#include "host/run_recorder.h"

#include <utility>

namespace host {

void RunRecorder::begin(RunStart start) {
  run_ = RunLog{};
  run_.start = std::move(start);
  running_ = true;
}

void RunRecorder::fed(RunEvent event) {
  fed_.push_back(std::move(event));
}

void RunRecorder::stepped(std::uint32_t micros) {
  if (!running_) {
    fed_.clear();
    return;
  }
  for (RunEvent& e : fed_) run_.events.push_back(std::move(e));
  fed_.clear();
  if (!run_.events.empty()) {
    RunEvent& last = run_.events.back();
    if (last.kind == RunEvent::Kind::Frames && last.micros == micros && last.count < UINT32_MAX) {
      ++last.count;
      return;
    }
  }
  RunEvent frames;
  frames.kind = RunEvent::Kind::Frames;
  frames.count = 1;
  frames.micros = micros;
  run_.events.push_back(frames);
}

RunLog RunRecorder::finish(RunClaim claim) {
  running_ = false;
  run_.claim = claim;
  return std::exchange(run_, RunLog{});
}

}  // namespace host
