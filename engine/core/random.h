#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace engine {

// The game's random numbers: integers uniformly from [a, b), upper bound excluded, and
// fractions uniformly from [0, 1], both ends possible.
class Random {
 public:
  virtual ~Random() = default;
  virtual std::int32_t range(std::int32_t a, std::int32_t b) = 0;
  virtual float fraction() = 0;
};

// The 64-bit Mersenne Twister (MT19937-64), written out here rather than taken from the
// standard library: its numbers are fixed by the algorithm, but the text form of its state is
// not (each standard library writes its own), and a run recorded on one platform must restore
// on every other.
class Mt19937_64 {
 public:
  static constexpr std::size_t kWords = 312;

  explicit Mt19937_64(std::uint64_t seed = 5489u) { this->seed(seed); }
  void seed(std::uint64_t seed);
  std::uint64_t operator()();

  // The 312 words of the state and the position of the next one, in decimal, separated by
  // single spaces.
  std::string state() const;
  // Reads such a text (any white space between and around the numbers); false, with nothing
  // changed, for anything else.
  bool restore(std::string_view text);

  friend bool operator==(const Mt19937_64&, const Mt19937_64&) = default;

 private:
  void refill();

  std::array<std::uint64_t, kWords> words_{};
  std::size_t next_ = kWords;
};

// A uniform integer from [0, count) out of a source of uniform 64-bit words: Lemire's nearly
// divisionless method (the word times count as a 128-bit product; its high half is the value,
// and a low half under 2^64 mod count draws again). Exact integer arithmetic only, so it gives
// the same numbers from the same words on every platform. count must not be 0.
template <class Words>
std::uint64_t uniformBelow(Words& words, std::uint64_t count);

// The engine's generator, seedable from the command line.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t seed) { engine_.seed(seed); }
  // The generator's whole state as text (Mt19937_64::state), the same on every platform, and
  // back; restore() returns false (and changes nothing) for a text that is not such a state.
  std::string state() const { return engine_.state(); }
  bool restore(std::string_view state) { return engine_.restore(state); }
  std::int32_t range(std::int32_t a, std::int32_t b) override;
  float fraction() override;

 private:
  Mt19937_64 engine_;
};

// A source that hands out values queued by a test, then falls back to a seeded generator.
// A queued integer outside the asked range is clamped into it.
class ScriptedRandom : public Random {
 public:
  void pushInt(std::int32_t v) { ints_.push_back(v); }
  void pushFraction(float v) { fractions_.push_back(v); }
  std::int32_t range(std::int32_t a, std::int32_t b) override;
  float fraction() override;
  std::size_t pendingInts() const { return ints_.size(); }

 private:
  std::deque<std::int32_t> ints_;
  std::deque<float> fractions_;
  SeededRandom fallback_{12345};
};

namespace detail {
// The 128-bit product of two 64-bit numbers, as its high and low halves.
struct Product128 {
  std::uint64_t high, low;
};
constexpr Product128 multiply128(std::uint64_t x, std::uint64_t y) {
  const std::uint64_t xl = x & 0xffffffffu, xh = x >> 32;
  const std::uint64_t yl = y & 0xffffffffu, yh = y >> 32;
  const std::uint64_t ll = xl * yl, lh = xl * yh, hl = xh * yl, hh = xh * yh;
  // The middle column: the high half of ll and the low halves of the two cross products,
  // each under 2^32, so their sum fits.
  const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xffffffffu)};
}
}  // namespace detail

template <class Words>
std::uint64_t uniformBelow(Words& words, std::uint64_t count) {
  detail::Product128 p = detail::multiply128(words(), count);
  if (p.low < count) {
    const std::uint64_t threshold = (0 - count) % count;  // 2^64 mod count
    while (p.low < threshold) p = detail::multiply128(words(), count);
  }
  return p.high;
}

}  // namespace engine
