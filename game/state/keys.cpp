#include "game/state/keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <limits>
#include <utility>

#include "engine/store/store.h"

namespace game::keys {

std::string wordz(std::size_t index) {
  std::string key(kWordzPrefix);
  key += std::to_string(index);
  return key;
}

const std::string& wordzKey(std::size_t index) {
  // A deque keeps every name where it is while it grows. Only derived text is kept here, so
  // the game state stays in the store; one list per thread, so that games replayed on
  // several threads at once never grow the same one.
  static thread_local std::deque<std::string> names;
  while (names.size() <= index) names.push_back(wordz(names.size()));
  return names[index];
}

namespace {
// The digits of kLastWordzIndex: no entry's index has more.
constexpr std::size_t kMostDigits = 10;
}  // namespace

std::optional<std::uint32_t> wordzIndex(std::string_view key) {
  if (!key.starts_with(kWordzPrefix)) return std::nullopt;
  const std::string_view digits = key.substr(kWordzPrefix.size());
  // One spelling per index: no sign, no leading zero, and few enough digits to parse exactly.
  if (digits.empty() || digits.size() > kMostDigits || (digits.size() > 1 && digits[0] == '0'))
    return std::nullopt;
  std::uint64_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc{} || end != digits.data() + digits.size() || index > kLastWordzIndex)
    return std::nullopt;
  return static_cast<std::uint32_t>(index);
}

namespace {

// Calls `each(index, word)` for every found-word entry, straight from the store's values in key
// order, without a key copied or looked up again. A number under an entry's key reads as no
// word, as getText gives it.
template <class Each>
void forEachStoredEntry(const engine::Store& store, Each each) {
  static const std::string kNoWord;
  const engine::StoreValues& all = store.allValues();
  for (auto it = all.lower_bound(kWordzPrefix);
       it != all.end() && std::string_view(it->first).starts_with(kWordzPrefix); ++it) {
    const std::string* word = std::get_if<std::string>(&it->second);
    if (const std::optional<std::uint32_t> index = wordzIndex(it->first))
      each(*index, word ? *word : kNoWord);
  }
}

}  // namespace

StoredFoundWords storedFoundWordEntries(const engine::Store& store) {
  std::vector<std::pair<std::uint32_t, const std::string*>> found;
  forEachStoredEntry(store, [&](std::uint32_t index, const std::string& word) {
    found.emplace_back(index, &word);
  });
  // The keys come in byte order ("Wordz10" before "Wordz9"). Of two indices without leading
  // zeros the one with fewer digits is the smaller, and of the same digit count byte order is
  // index order: so placing the entries by digit count, each group in the order the keys come,
  // gives index order without sorting.
  const auto digits = [](std::uint32_t index) {
    std::size_t n = 1;
    for (; index >= 10; index /= 10) ++n;
    return n;
  };
  std::array<std::size_t, kMostDigits + 1> at{};
  for (const auto& [index, word] : found) ++at[digits(index)];
  std::size_t entries = 0;
  for (std::size_t& slot : at) entries += std::exchange(slot, entries);
  StoredFoundWords stored;
  stored.words.resize(entries);
  stored.indices.resize(entries);
  for (const auto& [index, word] : found) {
    const std::size_t slot = at[digits(index)]++;
    stored.indices[slot] = index;
    stored.words[slot] = *word;
  }
  return stored;
}

std::vector<std::string> storedFoundWords(const engine::Store& store) {
  return storedFoundWordEntries(store).words;
}

std::int64_t storedFoundWordCount(const engine::Store& store) {
  std::int64_t count = 0;
  forEachStoredEntry(store,
                     [&](std::uint32_t, const std::string& word) { count += !word.empty(); });
  return count;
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
