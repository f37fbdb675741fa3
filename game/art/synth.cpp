#include "game/art/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace game {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// A fixed-seed noise source of its own, so that making sounds never moves the game's random
// numbers and every start makes the same swish.
class Noise {
 public:
  float next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(static_cast<double>(state_ >> 40) / 8388608.0 - 1.0);
  }

 private:
  std::uint64_t state_ = 0x2545f4914f6cdd1dull;
};

struct Clip {
  Clip(float seconds, int sampleRate)
      : rate(static_cast<float>(sampleRate)),
        samples(static_cast<std::size_t>(std::max(1.0f, seconds * rate))) {}
  float time(std::size_t i) const { return static_cast<float>(i) / rate; }
  float rate;
  std::vector<float> samples;
};

// A bell-ish note: a sine with a quieter octave, struck at `start` and dying away.
void addNote(Clip& clip, float start, float freq, float decay, float gain) {
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    const float t = clip.time(i) - start;
    if (t < 0) continue;
    const float attack = std::min(1.0f, t / 0.004f);
    const float env = attack * std::exp(-t / decay);
    clip.samples[i] +=
        gain * env * (std::sin(kTwoPi * freq * t) + 0.3f * std::sin(kTwoPi * 2 * freq * t));
  }
}

// Short fades at both ends: a clip that starts or stops mid-wave clicks.
void fadeEnds(Clip& clip, float seconds) {
  const std::size_t n =
      std::min(clip.samples.size() / 2, static_cast<std::size_t>(seconds * clip.rate));
  for (std::size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    clip.samples[i] *= g;
    clip.samples[clip.samples.size() - 1 - i] *= g;
  }
}

// Scales the loudest sample to `peak`, so that every clip sits at one loudness.
std::vector<float> finish(Clip clip, float peak) {
  fadeEnds(clip, 0.003f);
  float loudest = 0;
  for (float s : clip.samples) loudest = std::max(loudest, std::abs(s));
  if (loudest > 0)
    for (float& s : clip.samples) s *= peak / loudest;
  return std::move(clip.samples);
}

std::vector<float> right(int rate) {
  Clip clip(0.45f, rate);
  addNote(clip, 0.0f, 1046.5f, 0.09f, 0.8f);   // C6
  addNote(clip, 0.09f, 1568.0f, 0.14f, 1.0f);  // G6
  return finish(std::move(clip), 0.6f);
}

std::vector<float> wrong(int rate) {
  Clip clip(0.32f, rate);
  float phase = 0;
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    const float t = clip.time(i);
    const float freq = 120.0f - 30.0f * t;  // sags a little, like a disappointed buzzer
    phase += freq / clip.rate;
    // A few odd harmonics: a soft square wave, rough but not harsh.
    float wave = 0;
    for (int h = 1; h <= 7; h += 2)
      wave += std::sin(kTwoPi * static_cast<float>(h) * phase) / static_cast<float>(h);
    const float env = std::min(1.0f, t / 0.01f) * std::min(1.0f, (0.32f - t) / 0.08f);
    clip.samples[i] = wave * env;
  }
  return finish(std::move(clip), 0.45f);
}

std::vector<float> cut(int rate) {
  Clip clip(0.16f, rate);
  Noise noise;
  // Noise through a band-pass whose centre sweeps upward: the whoosh of a blade.
  float low = 0, band = 0;
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    const float t = clip.time(i);
    const float centre = 900.0f + 5000.0f * (t / 0.16f);
    const float f = std::min(0.9f, 2 * std::sin(std::numbers::pi_v<float> * centre / clip.rate));
    const float high = noise.next() - low - 0.6f * band;
    band += f * high;
    low += f * band;
    const float env = std::sin(std::numbers::pi_v<float> * std::pow(t / 0.16f, 0.6f));
    clip.samples[i] = band * env * env;
  }
  return finish(std::move(clip), 0.5f);
}

std::vector<float> coin(int rate) {
  Clip clip(0.4f, rate);
  addNote(clip, 0.0f, 1975.5f, 0.05f, 0.6f);   // B6, short
  addNote(clip, 0.06f, 2637.0f, 0.12f, 1.0f);  // E7, ringing
  // An inharmonic partial gives the metal its shimmer.
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    const float t = clip.time(i) - 0.06f;
    if (t > 0) clip.samples[i] += 0.2f * std::exp(-t / 0.05f) * std::sin(kTwoPi * 7270.0f * t);
  }
  return finish(std::move(clip), 0.5f);
}

std::vector<float> catchThud(int rate) {
  Clip clip(0.22f, rate);
  Noise noise;
  float phase = 0, soft = 0;
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    const float t = clip.time(i);
    const float freq = 55.0f + 90.0f * std::exp(-t / 0.03f);  // a drop in pitch: weight
    phase += freq / clip.rate;
    soft += 0.05f * (noise.next() - soft);  // muffled noise for the cardboard
    const float body = std::sin(kTwoPi * phase) * std::exp(-t / 0.06f);
    const float knock = soft * std::exp(-t / 0.015f);
    clip.samples[i] = (body + 1.5f * knock) * std::min(1.0f, t / 0.002f);
  }
  return finish(std::move(clip), 0.7f);
}

}  // namespace

std::vector<float> synthesize(std::string_view clip, int sampleRate) {
  if (sampleRate <= 0) return {};
  if (clip == "right") return right(sampleRate);
  if (clip == "wrong") return wrong(sampleRate);
  if (clip == "cut") return cut(sampleRate);
  if (clip == "coin") return coin(sampleRate);
  if (clip == "catch") return catchThud(sampleRate);
  return {};
}

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> names{"right", "wrong", "cut", "coin", "catch"};
  return names;
}

}  // namespace game
