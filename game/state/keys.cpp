#include "game/state/keys.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <limits>

#include "engine/store/store.h"

namespace game::keys {

std::string wordz(std::size_t index) {
  std::string key(kWordzPrefix);
  key += std::to_string(index);
  return key;
}

const std::string& wordzKey(std::size_t index) {
  // A deque keeps every name where it is while it grows. Only derived text is kept here, so
  // the game state stays in the store.
  static std::deque<std::string> names;
  while (names.size() <= index) names.push_back(wordz(names.size()));
  return names[index];
}

std::size_t storedWordEntries(const engine::Store& store, std::int32_t count) {
  if (count <= 0) return 0;
  const auto limit = static_cast<std::uint64_t>(count);
  std::size_t entries = 0;
  for (const std::string& key : store.keysStartingWith(kWordzPrefix)) {
    const std::string_view digits = std::string_view(key).substr(kWordzPrefix.size());
    // No leading zeros, and few enough digits to be below a 32-bit count.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) continue;
    std::uint64_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc{} || end != digits.data() + digits.size() || index >= limit) continue;
    entries = std::max(entries, static_cast<std::size_t>(index) + 1);
  }
  return entries;
}

std::vector<std::string> storedFoundWords(const engine::Store& store) {
  const std::size_t count = storedWordEntries(store, store.getInt(kNumberOfWords));
  std::vector<std::string> words;
  words.reserve(count);
  for (std::size_t i = 0; i < count; ++i) words.push_back(store.getText(wordzKey(i)));
  return words;
}

}  // namespace game::keys

namespace game {

std::int32_t saturatingAdd(std::int32_t value, std::int32_t delta) {
  using Limits = std::numeric_limits<std::int32_t>;
  // Two 32-bit values always add exactly in 64 bits.
  const std::int64_t sum = std::int64_t{value} + std::int64_t{delta};
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, Limits::min(), Limits::max()));
}

std::int32_t addSaturating(engine::Store& store, std::string_view key, std::int32_t delta) {
  const std::int32_t sum = saturatingAdd(store.getInt(key), delta);
  store.setInt(key, sum);
  return sum;
}

}  // namespace game
