#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/render/art.h"

namespace frontend {

// Plays the draw list's sounds through SDL2_mixer: the clips are the sounds of the art set the
// program hands over, played by name (the front end makes none of its own).
//
// A sound's volume (0..1) is its channel's volume; the position of a positional sound is not
// heard (the desktop build has no 3D audio). A game without sound is still a game: when the
// audio device cannot be opened, or the player asked for --mute, nothing plays and the log
// says why, once. A clip name that is not in the set is logged once and otherwise ignored.
//
// The music is a clip of the same set looped on a channel of its own, apart from the sounds',
// so that no burst of cuts ever takes it: two channels take turns, the old loop fading out on
// one while the new one fades in on the other. The player's volume is over it as over every
// sound; muting stops it, and it starts again from its beginning once sound is back.
class Sounds {
 public:
  // The device is opened at the rate of the set's first clip (44100 without one); a clip at
  // another rate is resampled to it.
  Sounds(const engine::ArtSet& art, engine::Log& log, bool mute);
  ~Sounds();
  Sounds(const Sounds&) = delete;
  Sounds& operator=(const Sounds&) = delete;

  // Whether clips can be heard: the device is open and not muted.
  bool audible() const { return open_ && !muted_; }
  void setMuted(bool muted);
  // The player's volume (0..1) over every sound's own, the sounds already playing included.
  void setVolume(float volume);
  float volume() const { return volume_; }
  // How many clips are ready to play (0 while silent).
  std::size_t clipCount() const { return clips_.size(); }

  // Starts every sound of the list; returns how many started (0 while silent).
  int play(const std::vector<engine::SoundEvent>& sounds);

  // Keeps `music` playing: called every frame with the draw list's music. A new clip fades in
  // over the last one (no clip: the last fades out); the same clip goes on where it is, at its
  // new volume. While silent nothing plays, and the wish is kept for when sound comes back.
  void playMusic(const engine::Music& music);
  // The loop being heard now ("" for none): what playMusic last started, while it plays.
  std::string musicPlaying() const;

  // Mono samples in [-1, 1] as interleaved 16-bit frames of `channels` at `toRate`.
  static std::vector<std::int16_t> toDevice(const engine::ArtSound& clip, int toRate, int channels);

 private:
  struct Clip;

  engine::Log& log_;
  bool open_ = false;
  bool muted_ = false;
  float volume_ = 1;
  std::map<std::string, std::unique_ptr<Clip>, std::less<>> clips_;
  std::set<std::string, std::less<>> known_;  // the set's names, heard or not
  std::set<std::string, std::less<>> unknown_;
  std::string music_;  // the loop on musicChannel_, "" for none
  float musicVolume_ = -1;
  int musicChannel_ = -1;  // one of the two music channels, -1 before the first loop
};

}  // namespace frontend
