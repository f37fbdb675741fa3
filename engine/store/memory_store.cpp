#include "engine/store/memory_store.h"

namespace engine {

std::int32_t MemoryStore::getInt(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return 0;
  const auto* value = std::get_if<std::int32_t>(&found->second);
  return value != nullptr ? *value : 0;
}

void MemoryStore::setInt(std::string_view key, std::int32_t value) {
  values_.insert_or_assign(std::string(key), value);
}

std::string MemoryStore::getText(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return {};
  const auto* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? *value : std::string();
}

void MemoryStore::setText(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

void MemoryStore::deleteAll() {
  values_.clear();
}

std::vector<std::string> MemoryStore::keysStartingWith(std::string_view prefix) const {
  std::vector<std::string> keys;
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix);
       ++it)
    keys.push_back(it->first);
  return keys;
}

}  // namespace engine
