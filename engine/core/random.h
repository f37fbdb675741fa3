#pragma once

#include <cstdint>
#include <deque>
#include <random>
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

// The engine's generator, seedable from the command line.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t seed) { engine_.seed(seed); }
  // The generator's whole state in the standard text form, the same on every platform, and
  // back; restore() returns false (and changes nothing) for a text that is not such a state.
  std::string state() const;
  bool restore(std::string_view state);
  std::int32_t range(std::int32_t a, std::int32_t b) override;
  float fraction() override;

 private:
  std::mt19937_64 engine_;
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

}  // namespace engine
