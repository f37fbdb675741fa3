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

// --- music ------------------------------------------------------------------------------

// A loop being made: samples on a ring, so that whatever is added past the end comes round to
// the start. Every note is laid on it whole, the loop's end included, so the last sample leads
// into the first as any two neighbours do.
struct Loop {
  Loop(double seconds, int sampleRate)
      : rate(sampleRate),
        samples(static_cast<std::size_t>(std::max(1L, std::lround(seconds * sampleRate)))) {}
  double rate;
  std::vector<float> samples;
};

double noteHz(int midiNote) {
  return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// How one note sounds: whole-number partials at these levels, rising over `attack`, held, then
// faded to nothing over `release`; with a `decay` it also dies away from its start (a pluck).
struct Voice {
  double attack = 0.01;
  double hold = 0;
  double release = 0.3;
  double decay = 0;  // seconds to fall to 1/e; 0: no fall
  float partials[4] = {1, 0, 0, 0};
  double detune = 1;  // a second copy at this ratio of the pitch, at half level: a soft chorus
};

void addTone(Loop& loop, double start, double hz, float gain, const Voice& v) {
  const std::size_t size = loop.samples.size();
  const auto first = static_cast<std::size_t>(std::max(0L, std::lround(start * loop.rate)));
  const auto count = static_cast<std::size_t>((v.attack + v.hold + v.release) * loop.rate);
  // Rotating phasors instead of a sine a sample: exact enough in doubles over a note's length,
  // renormalised now and then.
  double c[4], s[4], cr[4], sr[4], level[4];
  int partials = 0;
  for (int k = 0; k < 4; ++k) {
    const double w = 2 * std::numbers::pi * (k + 1) * hz / loop.rate;
    if (w >= std::numbers::pi) break;  // above half the rate: it would fold back as noise
    if (v.partials[k] == 0) continue;
    c[partials] = 1;
    s[partials] = 0;
    cr[partials] = std::cos(w);
    sr[partials] = std::sin(w);
    level[partials] = v.partials[k];
    ++partials;
  }
  const double fall = v.decay > 0 ? std::exp(-1 / (v.decay * loop.rate)) : 1;
  double fallen = 1;
  const double releaseAt = v.attack + v.hold;
  const double step = 1 / loop.rate, perAttack = 1 / v.attack, perRelease = 1 / v.release;
  std::size_t at = first % size;  // where sample i goes on the ring
  double t = 0;
  for (std::size_t i = 0; i < count; ++i, at = at + 1 == size ? 0 : at + 1, t += step) {
    double env = t < v.attack ? t * perAttack : 1;
    if (t > releaseAt) {
      const double u = 1 - std::min(1.0, (t - releaseAt) * perRelease);
      env *= u * u;
    }
    env *= fallen;
    fallen *= fall;
    double wave = 0;
    for (int k = 0; k < partials; ++k) {
      wave += level[k] * s[k];
      const double nc = c[k] * cr[k] - s[k] * sr[k];
      s[k] = s[k] * cr[k] + c[k] * sr[k];
      c[k] = nc;
    }
    if ((i & 1023) == 1023)
      for (int k = 0; k < partials; ++k) {
        const double len = std::hypot(c[k], s[k]);
        c[k] /= len;
        s[k] /= len;
      }
    loop.samples[at] += static_cast<float>(gain * env * wave);
  }
  if (v.detune != 1) {
    Voice copy = v;
    copy.detune = 1;
    addTone(loop, start, hz * v.detune, gain / 2, copy);
  }
}

// Scales the loop's loudest sample to `peak`. Nothing is faded: the ends must meet.
std::vector<float> finishLoop(Loop loop, float peak) {
  float loudest = 0;
  for (float s : loop.samples) loudest = std::max(loudest, std::abs(s));
  if (loudest > 0)
    for (float& s : loop.samples) s *= peak / loudest;
  return std::move(loop.samples);
}

// A bar of the loop: its bass note, the notes of its chord, and the notes its arpeggio walks.
struct Bar {
  int bass;
  int chord[4];
  int arpeggio[5];
};

// Calm: 100 beats a minute, four bars of four beats (9.6 s), C - Am - F - G with their sevenths
// and ninths. Soft chords swell under a bell-like arpeggio in eighths, up and back down.
std::vector<float> menuMusic(int rate) {
  constexpr double kBeat = 0.6;
  constexpr Bar kBars[] = {
      {48, {55, 60, 64, 71}, {72, 76, 79, 83, 86}},  // C maj9
      {45, {57, 60, 64, 67}, {69, 72, 76, 79, 83}},  // A min9
      {41, {53, 57, 60, 64}, {65, 69, 72, 76, 79}},  // F maj9
      {43, {55, 59, 62, 64}, {67, 71, 74, 76, 81}},  // G 6/9
  };
  constexpr int kWalk[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  Loop loop(4 * 4 * kBeat, rate);
  // The chords' top note gets the chorus: on all four it doubles the cost of the loop for
  // little more warmth.
  Voice pad{0.7, 4 * kBeat - 0.7, 1.2, 0, {1, 0.3f, 0.08f, 0}};
  Voice chorus = pad;
  chorus.detune = 1.004;
  Voice bell{0.006, 0, 1.1, 0.45, {1, 0.2f, 0, 0.12f}};
  Voice bass{0.04, 4 * kBeat - 0.3, 0.9, 2.5, {1, 0.45f, 0.12f, 0}};
  for (int b = 0; b < 4; ++b) {
    const double bar = b * 4 * kBeat;
    addTone(loop, bar, noteHz(kBars[b].bass), 0.30f, bass);
    for (int n = 0; n < 4; ++n)
      addTone(loop, bar, noteHz(kBars[b].chord[n]), 0.09f, n == 3 ? chorus : pad);
    for (int e = 0; e < 8; ++e)
      addTone(loop, bar + e * kBeat / 2, noteHz(kBars[b].arpeggio[kWalk[e]]),
              e == 0 ? 0.24f : 0.17f, bell);
  }
  return finishLoop(std::move(loop), 0.24f);
}

// Lively: 120 beats a minute, four bars of four (8 s), Am - F - C - G. A plucked bass walks
// root, octave, fifth, octave on the beats, a bright arpeggio runs in eighths, a soft tick of
// noise marks the off-beats, over a thin pad.
std::vector<float> playMusic(int rate) {
  constexpr double kBeat = 0.5;
  constexpr Bar kBars[] = {
      {45, {57, 60, 64, 0}, {69, 72, 76, 81, 0}},  // A min
      {41, {53, 57, 60, 0}, {65, 69, 72, 77, 0}},  // F
      {48, {55, 60, 64, 0}, {67, 72, 76, 79, 0}},  // C
      {43, {55, 59, 62, 0}, {67, 71, 74, 79, 0}},  // G
  };
  constexpr int kWalk[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  constexpr int kBassSteps[4] = {0, 12, 7, 12};
  Loop loop(4 * 4 * kBeat, rate);
  Voice pad{0.4, 4 * kBeat - 0.4, 0.8, 0, {1, 0.2f, 0, 0}};
  Voice pluck{0.004, 0, 0.6, 0.16, {1, 0.35f, 0.15f, 0.05f}};
  Voice bass{0.006, 0.2, 0.25, 0.22, {1, 0.6f, 0.25f, 0.1f}};
  for (int b = 0; b < 4; ++b) {
    const double bar = b * 4 * kBeat;
    for (int i = 0; i < 3; ++i) addTone(loop, bar, noteHz(kBars[b].chord[i]), 0.05f, pad);
    for (int beat = 0; beat < 4; ++beat)
      addTone(loop, bar + beat * kBeat, noteHz(kBars[b].bass + kBassSteps[beat]),
              beat == 0 ? 0.42f : 0.32f, bass);
    for (int e = 0; e < 8; ++e)
      addTone(loop, bar + e * kBeat / 2, noteHz(kBars[b].arpeggio[kWalk[e]]), e % 2 ? 0.13f : 0.18f,
              pluck);
  }
  // The off-beat ticks: noise with its low end taken off (each sample less the one before),
  // dying within a few hundredths of a second.
  Noise noise;
  const std::size_t size = loop.samples.size();
  const auto tickLength = static_cast<std::size_t>(0.05 * loop.rate);
  for (int e = 1; e < 32; e += 2) {
    const auto first = static_cast<std::size_t>(std::lround(e * kBeat / 2 * loop.rate));
    float before = 0;
    for (std::size_t i = 0; i < tickLength; ++i) {
      const float n = noise.next();
      const double t = static_cast<double>(i) / loop.rate;
      loop.samples[(first + i) % size] +=
          static_cast<float>(0.05 * std::exp(-t / 0.012)) * (n - before);
      before = n;
    }
  }
  return finishLoop(std::move(loop), 0.26f);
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

namespace game {

std::vector<float> synthesizeMusic(std::string_view loop, int sampleRate) {
  if (sampleRate <= 0) return {};
  if (loop == "music_menu") return menuMusic(sampleRate);
  if (loop == "music_play") return playMusic(sampleRate);
  return {};
}

const std::vector<std::string>& musicNames() {
  static const std::vector<std::string> names{"music_menu", "music_play"};
  return names;
}

}  // namespace game
