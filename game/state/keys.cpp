#include "game/state/keys.h"

#include <algorithm>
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
