#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct SoundEvent {
  std::string clip;
  float volume = 1;
  bool positional = false;
  Vec3 position{};
};

// The sounds the game starts. Headless runs keep the record; the windowed front end plays
// each frame's sounds after the frame.
class Audio {
 public:
  void play(SoundEvent sound) {
    frame_.push_back(sound);
    history_.push_back(std::move(sound));
  }
  void playAt(std::string clip, Vec3 position, float volume) {
    play({std::move(clip), volume, true, position});
  }
  void beginFrame() { frame_.clear(); }

  const std::vector<SoundEvent>& thisFrame() const { return frame_; }
  const std::vector<SoundEvent>& history() const { return history_; }
  void clearHistory() { history_.clear(); }

 private:
  std::vector<SoundEvent> frame_;
  std::vector<SoundEvent> history_;
};

}  // namespace engine
