#include "frontend/sounds.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kChannels = 16;  // a burst of cuts in one frame must not cut each other off
// The music's two channels come after the sounds'; the sounds pick their channels from their
// own group only.
constexpr int kMusicChannels[2] = {kChannels, kChannels + 1};
constexpr int kSoundGroup = 1;
constexpr int kMusicFadeInMs = 900;
constexpr int kMusicFadeOutMs = 700;

int mixerVolume(float volume) {
  return static_cast<int>(std::lround(
      (std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f) * MIX_MAX_VOLUME));
}

}  // namespace

// The samples stay here: a chunk made by Mix_QuickLoad_RAW plays straight from them.
struct Sounds::Clip {
  std::vector<std::int16_t> samples;
  Mix_Chunk* chunk = nullptr;
  ~Clip() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

std::vector<std::int16_t> Sounds::toDevice(const engine::ArtSound& clip, int toRate, int channels) {
  std::vector<std::int16_t> out;
  if (clip.sampleRate <= 0 || toRate <= 0 || channels <= 0 || clip.samples.empty()) return out;
  const double step = static_cast<double>(clip.sampleRate) / toRate;
  const auto frames = static_cast<std::size_t>(
      std::max(1.0, std::floor(static_cast<double>(clip.samples.size()) / step)));
  out.reserve(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    // Linear between the two nearest samples: the clips are smooth enough for it.
    const double at = static_cast<double>(i) * step;
    const auto k = static_cast<std::size_t>(at);
    const float a = clip.samples[std::min(k, clip.samples.size() - 1)];
    const float b = clip.samples[std::min(k + 1, clip.samples.size() - 1)];
    const float s = a + (b - a) * static_cast<float>(at - static_cast<double>(k));
    const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    const auto value = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
    for (int c = 0; c < channels; ++c) out.push_back(value);
  }
  return out;
}

Sounds::Sounds(const engine::ArtSet& art, engine::Log& log, bool mute) : log_(log), muted_(mute) {
  for (const engine::ArtSound& sound : art.sounds) known_.insert(sound.name);
  if (mute) {
    log_.write("Sounds: muted");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.write(std::string("Sounds: no audio, playing silently: ") + SDL_GetError());
    return;
  }
  // No changes allowed: SDL converts to the device, and the clips can be made in this format.
  const int wanted = art.sounds.empty() || art.sounds.front().sampleRate <= 0
                         ? kDefaultRate
                         : art.sounds.front().sampleRate;
  if (Mix_OpenAudioDevice(wanted, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    log_.write(std::string("Sounds: cannot open the audio device, playing silently: ") +
               Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  int rate = wanted, channels = 2;
  Uint16 format = AUDIO_S16SYS;
  Mix_QuerySpec(&rate, &format, &channels);
  Mix_AllocateChannels(kChannels + 2);
  Mix_GroupChannels(0, kChannels - 1, kSoundGroup);
  for (const engine::ArtSound& listed : art.sounds) {
    // A clip left for later is made now, while the window opens.
    engine::ArtSound madeNow;
    if (!listed.made()) {
      madeNow = listed;
      madeNow.make();
    }
    const engine::ArtSound& sound = listed.made() ? listed : madeNow;
    auto clip = std::make_unique<Clip>();
    clip->samples = toDevice(sound, rate, channels);
    if (clip->samples.empty()) {
      log_.write("Sounds: the clip " + sound.name + " has no samples");
      continue;
    }
    clip->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip->samples.data()),
                                    static_cast<Uint32>(clip->samples.size() * sizeof(Sint16)));
    if (!clip->chunk) {
      log_.write("Sounds: cannot load " + sound.name + ": " + Mix_GetError());
      continue;
    }
    clips_[sound.name] = std::move(clip);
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
  if (muted_ && open_) {
    Mix_HaltChannel(-1);
    music_.clear();  // heard again from its start once sound is back
  }
}

void Sounds::setVolume(float volume) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  if (open_) Mix_MasterVolume(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

int Sounds::play(const std::vector<engine::SoundEvent>& sounds) {
  int started = 0;
  for (const engine::SoundEvent& sound : sounds) {
    const auto it = clips_.find(sound.clip);
    if (it == clips_.end()) {
      // Silent runs know no clips at all: only a name that no run could play is a mistake.
      if (!known_.contains(sound.clip) && unknown_.insert(sound.clip).second)
        log_.write("Sounds: no clip named \"" + sound.clip + "\"");
      continue;
    }
    if (!audible()) continue;
    // Set the volume on a free channel before starting it, so that no block is mixed at the
    // volume of the channel's last sound; when all are busy, the oldest sound gives way.
    int channel = Mix_GroupAvailable(kSoundGroup);
    if (channel < 0) channel = Mix_GroupOldest(kSoundGroup);
    if (channel < 0) continue;
    Mix_HaltChannel(channel);
    Mix_Volume(channel, mixerVolume(sound.volume));
    if (Mix_PlayChannel(channel, it->second->chunk, 0) >= 0) ++started;
  }
  return started;
}

void Sounds::playMusic(const engine::Music& music) {
  if (!audible()) return;
  if (music.clip == music_) {
    if (!music_.empty() && music.volume != musicVolume_) {
      musicVolume_ = music.volume;
      Mix_Volume(musicChannel_, mixerVolume(music.volume));
    }
    return;
  }
  if (!music_.empty()) Mix_FadeOutChannel(musicChannel_, kMusicFadeOutMs);
  music_.clear();
  if (music.clip.empty()) return;
  const auto it = clips_.find(music.clip);
  if (it == clips_.end()) {
    if (!known_.contains(music.clip) && unknown_.insert(music.clip).second)
      log_.write("Sounds: no clip named \"" + music.clip + "\"");
    return;
  }
  // The other channel of the two, so that the old loop can fade out meanwhile.
  musicChannel_ = musicChannel_ == kMusicChannels[0] ? kMusicChannels[1] : kMusicChannels[0];
  Mix_HaltChannel(musicChannel_);
  Mix_Volume(musicChannel_, mixerVolume(music.volume));
  // Once asked for is enough: a loop that will not start is said once, not every frame.
  if (Mix_FadeInChannel(musicChannel_, it->second->chunk, -1, kMusicFadeInMs) < 0)
    log_.write("Sounds: cannot play the music " + music.clip + ": " + Mix_GetError());
  music_ = music.clip;
  musicVolume_ = music.volume;
}

std::string Sounds::musicPlaying() const {
  return audible() && !music_.empty() && Mix_Playing(musicChannel_) ? music_ : std::string();
}

}  // namespace frontend
