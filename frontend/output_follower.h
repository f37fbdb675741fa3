#pragma once

#include <optional>

#include "engine/platform/client.h"

namespace frontend {

// Decides, frame by frame, what of the player's output settings (engine::OutputSettings) the
// window and the sound output must change: everything on the first frame, then whatever
// changed since. The command line's overrides win: --mute for the whole run (the sound device
// stays closed, so nothing of the sound is ever applied), --fullscreen over the stored window
// setting until the player changes that setting during the run. Knows nothing of SDL.
class OutputFollower {
 public:
  struct Overrides {
    bool fullScreen = false;  // started in full screen whatever the setting says
    bool mute = false;        // silent whatever the settings say
  };
  // What to do this frame; an empty field: leave that alone.
  struct Changes {
    std::optional<bool> fullScreen;
    std::optional<float> volume;  // 0..1
    std::optional<bool> muted;
  };

  explicit OutputFollower(Overrides overrides) : overrides_(overrides) {}

  Changes next(const engine::OutputSettings& wanted);
  // The front end went into or out of full screen itself (F11) and told the client, whose
  // setting will follow: no change to apply for it.
  void fullScreenIs(bool on);

 private:
  Overrides overrides_;
  std::optional<engine::OutputSettings> last_;  // what the settings said at the last frame
};

}  // namespace frontend
