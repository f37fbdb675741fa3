/*
 * Produces random integers and fractions from a Mersenne Twister that makes its words in blocks of
 * 312. Both kinds of draw go through uniformBelow, which may consume more than one word. The saved
 * text holds the block and the position in it, so a restored generator continues in mid-block. The
 * scripted source uses its queued values first and a seeded generator once the queue concerned is
 * empty.
 */
#include "engine/core/random.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {

// MT19937-64's parameters.
constexpr std::size_t kShift = 156;  // m
constexpr std::uint64_t kMatrix = 0xb5026f5aa96619e9u;
// The top 33 bits; kLower is the remaining 31.
constexpr std::uint64_t kUpper = ~std::uint64_t{0} << 31;
constexpr std::uint64_t kLower = ~kUpper;
constexpr std::uint64_t kSeedFactor = 6364136223846793005u;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

void Mt19937_64::seed(std::uint64_t seed) {
  words_[0] = seed;
  for (std::size_t i = 1; i < kWords; ++i) {
    const std::uint64_t x = words_[i - 1];
    words_[i] = kSeedFactor * (x ^ (x >> 62)) + i;
  }
  // Marks the block as used up, so the first draw refills it.
  next_ = kWords;
}

// Works in place and in ascending order: from i = 156 on, the shifted index wraps to words already
// renewed in this pass, as the algorithm requires.
void Mt19937_64::refill() {
  for (std::size_t i = 0; i < kWords; ++i) {
    const std::uint64_t y = (words_[i] & kUpper) | (words_[(i + 1) % kWords] & kLower);
    words_[i] = words_[(i + kShift) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
  next_ = 0;
}

std::uint64_t Mt19937_64::operator()() {
  if (next_ >= kWords) refill();
  // Tempering mixes the copy handed out; the stored word stays as it is.
  std::uint64_t z = words_[next_++];
  z ^= (z >> 29) & 0x5555555555555555u;
  z ^= (z << 17) & 0x71d67fffeda60000u;
  z ^= (z << 37) & 0xfff7eee000000000u;
  z ^= z >> 43;
  return z;
}

std::string Mt19937_64::state() const {
  std::string out;
  // Up to 20 digits and a space per word, plus room for the position.
  out.reserve(kWords * 21 + 4);
  for (const std::uint64_t w : words_) {
    out += std::to_string(w);
    out += ' ';
  }
  out += std::to_string(next_);
  return out;
}

bool Mt19937_64::restore(std::string_view text) {
  // Everything is parsed into a local array first, so a failure halfway leaves the generator
  // untouched.
  std::array<std::uint64_t, kWords + 1> read{};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (std::uint64_t& number : read) {
    while (at != end && isSpace(*at)) ++at;
    const auto [past, error] = std::from_chars(at, end, number);
    if (error != std::errc{} || past == at) return false;
    at = past;
    if (at != end && !isSpace(*at)) return false;
  }
  while (at != end && isSpace(*at)) ++at;
  // Position 312 is valid and means that the next draw refills; 313 is refused.
  if (at != end || read[kWords] > kWords) return false;
  std::copy_n(read.begin(), kWords, words_.begin());
  next_ = static_cast<std::size_t>(read[kWords]);
  return true;
}

std::int32_t SeededRandom::range(std::int32_t a, std::int32_t b) {
  if (b <= a) return a;
  // Widened first, because the distance between two 32-bit integers can reach 4294967295. An empty
  // or reversed range has already returned a without drawing.
  const auto count = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  return static_cast<std::int32_t>(a + static_cast<std::int64_t>(uniformBelow(engine_, count)));
}

float SeededRandom::fraction() {
  // 2^24 + 1 equally likely values from 0 to 1, both included: every one is exact in a float.
  constexpr std::uint64_t kSteps = 1u << 24;
  const std::uint64_t step = uniformBelow(engine_, kSteps + 1);
  return static_cast<float>(static_cast<double>(step) / static_cast<double>(kSteps));
}

// A queued value is used up even when the range is empty. A queued 9 asked for in [0, 5) gives 4.
std::int32_t ScriptedRandom::range(std::int32_t a, std::int32_t b) {
  if (ints_.empty()) return fallback_.range(a, b);
  const std::int32_t v = ints_.front();
  ints_.pop_front();
  if (b <= a) return a;
  return std::clamp(v, a, b - 1);
}

// Has its own queue, independent of the integers; a queued 1.5 gives 1.
float ScriptedRandom::fraction() {
  if (fractions_.empty()) return fallback_.fraction();
  const float v = fractions_.front();
  fractions_.pop_front();
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace engine
