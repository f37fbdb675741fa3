#include "engine/core/random.h"

#include <algorithm>
#include <sstream>

namespace engine {

std::int32_t SeededRandom::range(std::int32_t a, std::int32_t b) {
  if (b <= a) return a;
  std::uniform_int_distribution<std::int32_t> dist(a, b - 1);
  return dist(engine_);
}

float SeededRandom::fraction() {
  // 2^24 + 1 equally likely values from 0 to 1, both included: every one is exact in a float.
  constexpr std::uint64_t kSteps = 1u << 24;
  std::uniform_int_distribution<std::uint64_t> dist(0, kSteps);
  return static_cast<float>(static_cast<double>(dist(engine_)) / static_cast<double>(kSteps));
}

std::string SeededRandom::state() const {
  std::ostringstream out;
  out << engine_;
  return out.str();
}

bool SeededRandom::restore(std::string_view state) {
  std::istringstream in{std::string(state)};
  std::mt19937_64 read;
  in >> read;
  if (in.fail()) return false;
  in >> std::ws;
  if (!in.eof()) return false;
  engine_ = read;
  return true;
}

std::int32_t ScriptedRandom::range(std::int32_t a, std::int32_t b) {
  if (ints_.empty()) return fallback_.range(a, b);
  const std::int32_t v = ints_.front();
  ints_.pop_front();
  if (b <= a) return a;
  return std::clamp(v, a, b - 1);
}

float ScriptedRandom::fraction() {
  if (fractions_.empty()) return fallback_.fraction();
  const float v = fractions_.front();
  fractions_.pop_front();
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace engine
