#include "frontend/sounds.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "frontend/synth.h"

namespace frontend {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 16;  // a burst of cuts in one frame must not cut each other off

}  // namespace

// The samples stay here: a chunk made by Mix_QuickLoad_RAW plays straight from them.
struct Sounds::Clip {
  std::vector<Sint16> samples;
  Mix_Chunk* chunk = nullptr;
  ~Clip() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

const std::vector<std::string>& Sounds::clipNames() {
  static const std::vector<std::string> names{"right", "wrong", "cut", "coin", "catch"};
  return names;
}

Sounds::Sounds(engine::Log& log, bool mute) : log_(log), muted_(mute) {
  if (mute) {
    log_.write("Sounds: muted");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.write(std::string("Sounds: no audio, playing silently: ") + SDL_GetError());
    return;
  }
  // No changes allowed: SDL converts to the device, and the clips can be made in this format.
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    log_.write(std::string("Sounds: cannot open the audio device, playing silently: ") +
               Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  int rate = kRate, channels = 2;
  Uint16 format = AUDIO_S16SYS;
  Mix_QuerySpec(&rate, &format, &channels);
  Mix_AllocateChannels(kChannels);
  for (const std::string& name : clipNames()) {
    auto clip = std::make_unique<Clip>();
    const std::vector<float> mono = synthesize(name, rate);
    clip->samples.reserve(mono.size() * static_cast<std::size_t>(channels));
    for (float s : mono) {
      const auto value = static_cast<Sint16>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
      for (int c = 0; c < channels; ++c) clip->samples.push_back(value);
    }
    clip->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip->samples.data()),
                                    static_cast<Uint32>(clip->samples.size() * sizeof(Sint16)));
    if (!clip->chunk) {
      log_.write("Sounds: cannot load " + name + ": " + Mix_GetError());
      continue;
    }
    clips_.emplace(name, std::move(clip));
  }
}

Sounds::~Sounds() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  clips_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Sounds::setMuted(bool muted) {
  muted_ = muted;
  if (muted_ && open_) Mix_HaltChannel(-1);
}

int Sounds::play(const std::vector<engine::SoundEvent>& sounds) {
  int started = 0;
  for (const engine::SoundEvent& sound : sounds) {
    const auto it = clips_.find(sound.clip);
    if (it == clips_.end()) {
      // Silent runs know no clips at all: only a name that no run could play is a mistake.
      const auto& known = clipNames();
      if (std::find(known.begin(), known.end(), sound.clip) == known.end() &&
          unknown_.insert(sound.clip).second)
        log_.write("Sounds: no clip named \"" + sound.clip + "\"");
      continue;
    }
    if (!audible()) continue;
    // Set the volume on a free channel before starting it, so that no block is mixed at the
    // volume of the channel's last sound; when all are busy, the oldest sound gives way.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1);
    if (channel < 0) continue;
    Mix_HaltChannel(channel);
    const float volume = std::isfinite(sound.volume) ? std::clamp(sound.volume, 0.0f, 1.0f) : 0;
    Mix_Volume(channel, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(channel, it->second->chunk, 0) >= 0) ++started;
  }
  return started;
}

}  // namespace frontend
