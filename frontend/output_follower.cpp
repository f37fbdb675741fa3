#include "frontend/output_follower.h"

namespace frontend {

OutputFollower::Changes OutputFollower::next(const engine::OutputSettings& wanted) {
  Changes changes;
  const bool first = !last_.has_value();
  if (first) {
    // --fullscreen opened the window in full screen: the stored setting waits for a change.
    if (!overrides_.fullScreen) changes.fullScreen = wanted.fullScreen;
  } else if (wanted.fullScreen != last_->fullScreen) {
    changes.fullScreen = wanted.fullScreen;
  }
  if (!overrides_.mute) {
    if (first || wanted.volume != last_->volume) changes.volume = wanted.volume;
    if (first || wanted.muted != last_->muted) changes.muted = wanted.muted;
  }
  last_ = wanted;
  return changes;
}

void OutputFollower::fullScreenIs(bool on) {
  if (last_) last_->fullScreen = on;
}

}  // namespace frontend
