#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace frontend {

// Plays the draw list's sounds through SDL2_mixer. The clips are made at start-up (see
// synth.h), so a scene names one of these as a sound clip:
//
//   right   a bright rising two-note chime
//   wrong   a short low buzz
//   cut     a quick swish
//   coin    a high ding
//   catch   a soft thud
//
// A sound's volume (0..1) is its channel's volume; the position of a positional sound is not
// heard (the desktop build has no 3D audio). A game without sound is still a game: when the
// audio device cannot be opened, or the player asked for --mute, nothing plays and the log
// says why, once. An unknown clip name is logged once and otherwise ignored.
class Sounds {
 public:
  static const std::vector<std::string>& clipNames();

  Sounds(engine::Log& log, bool mute);
  ~Sounds();
  Sounds(const Sounds&) = delete;
  Sounds& operator=(const Sounds&) = delete;

  // Whether clips can be heard: the device is open and not muted.
  bool audible() const { return open_ && !muted_; }
  void setMuted(bool muted);

  // Starts every sound of the list; returns how many started (0 while silent).
  int play(const std::vector<engine::SoundEvent>& sounds);

 private:
  struct Clip;

  engine::Log& log_;
  bool open_ = false;
  bool muted_ = false;
  std::map<std::string, std::unique_ptr<Clip>, std::less<>> clips_;
  std::set<std::string, std::less<>> unknown_;
};

}  // namespace frontend
