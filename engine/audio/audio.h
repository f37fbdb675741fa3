#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/system.h"

namespace engine {

struct SoundEvent {
  std::string clip;
  float volume = 1;
  bool positional = false;
  Vec3 position{};
};

// The loop that should be heard now: a clip played over and over without a gap, at `volume`
// (0..1, under the player's own volume). No clip: silence.
struct Music {
  std::string clip;
  float volume = 1;
  friend bool operator==(const Music&, const Music&) = default;
};

// The sounds the game starts. The windowed front end plays each frame's sounds after the
// frame; a record of the latest ones (at least kKeptSounds) is kept for tests and scenarios,
// so that a long session's memory does not grow with every sound played.
//
// Also the music: the one loop that should be playing, a state rather than an event. It stays
// as set, across frames and scene loads, until it is set again or stopped; the front ends read
// it after every frame and start, change or stop their looping track to match (a headless run
// keeps only the state, for tests and scenarios).
class Audio final : public System {
 public:
  static constexpr std::string_view kSystemName = "audio";
  // A frame's sounds start empty.
  void frameStep(FrameStep step) override {
    if (step == FrameStep::kStart) beginFrame();
  }

  static constexpr std::size_t kKeptSounds = 256;

  void play(SoundEvent sound) {
    frame_.push_back(sound);
    // Dropping the older half at once keeps the cost of a sound constant.
    if (history_.size() >= 2 * kKeptSounds)
      history_.erase(history_.begin(), history_.begin() + kKeptSounds);
    history_.push_back(std::move(sound));
  }
  void playAt(std::string clip, Vec3 position, float volume) {
    play({std::move(clip), volume, true, position});
  }
  void beginFrame() { frame_.clear(); }

  // Setting the same clip again only changes its volume; the loop goes on where it was.
  void setMusic(std::string_view clip, float volume) {
    if (music_.clip != clip) music_.clip.assign(clip);
    music_.volume = volume;
  }
  void stopMusic() { music_.clip.clear(); }
  const Music& music() const { return music_; }

  const std::vector<SoundEvent>& thisFrame() const { return frame_; }
  // The latest sounds, oldest first: everything since clearHistory() up to kKeptSounds, and
  // never fewer than the last kKeptSounds.
  const std::vector<SoundEvent>& history() const { return history_; }
  void clearHistory() { history_.clear(); }

 private:
  std::vector<SoundEvent> frame_;
  std::vector<SoundEvent> history_;
  Music music_;
};

}  // namespace engine
