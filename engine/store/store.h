#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One stored value with its type, and a whole store's values in byte order of their keys.
using StoreValue = std::variant<std::int32_t, std::string>;
using StoreValues = std::map<std::string, StoreValue, std::less<>>;

// What a store holding `values` reads for `key` (Store::getInt, Store::getText): the value, or
// the default (0, the empty text) for a key that is absent or holds the other type.
inline std::int32_t intIn(const StoreValues& values, std::string_view key) {
  const auto it = values.find(key);
  const auto* number = it == values.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
  return number != nullptr ? *number : 0;
}
inline std::string textIn(const StoreValues& values, std::string_view key) {
  const auto it = values.find(key);
  const auto* text = it == values.end() ? nullptr : std::get_if<std::string>(&it->second);
  return text != nullptr ? *text : std::string();
}

// The persisted key-value store the game keeps all of its lasting state in. A key holds one
// 32-bit integer or one text; reading a key as the other type, or a key that is absent, gives
// the default (0 or the empty text). The game uses exactly these five operations.
class Store {
 public:
  virtual ~Store() = default;

  virtual std::int32_t getInt(std::string_view key) const = 0;
  virtual void setInt(std::string_view key, std::int32_t value) = 0;
  virtual std::string getText(std::string_view key) const = 0;
  virtual void setText(std::string_view key, std::string_view value) = 0;
  virtual void deleteAll() = 0;
  // Every key that starts with `prefix`, of either type, in byte order. Costs what the store
  // holds under that prefix, so a caller can bound its work by what is really stored (the
  // found-word list restores only the entries that exist).
  virtual std::vector<std::string> keysStartingWith(std::string_view prefix) const = 0;

  // Every value with its type, the writes not yet committed included: what a run's replay
  // starts from and is compared with. Valid until the next write.
  virtual const StoreValues& allValues() const = 0;
  // Makes the writes since the last commit lasting, all or none. The engine calls it at the
  // end of every frame and at exit; the game never does.
  virtual void commit() {}

  // A number that grows whenever a value under a key starting with `prefix` is created,
  // changed or deleted (a write of the value a key already holds changes nothing), so that a
  // caller that wrote many such keys can tell, without reading them back, that none has changed
  // since. 0 for a store that does not count: then anything may have changed at any time.
  virtual std::uint64_t revision(std::string_view prefix) const {
    (void)prefix;
    return 0;
  }
};

}  // namespace engine
