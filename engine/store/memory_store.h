#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/store/key_revisions.h"
#include "engine/store/store.h"

namespace engine {

// A store that lives and dies with the process: for tests, scenarios and runs that must leave
// nothing behind. Its commit has nothing to do.
//
// It is also the memory copy of the stores that save their values their own way (the SQLite
// file, the web page's saved text): they keep their values in one of these, read and write
// through it, and save what it holds. It alone decides what a write changes, so a write that
// leaves a key's type and value as they were is a change for none of them, and it alone counts
// the revisions.
class MemoryStore final : public Store {
 public:
  using Value = StoreValue;
  using Values = StoreValues;

  MemoryStore() = default;
  // Starts with `values`, as they were read back from wherever they were saved: nothing has
  // changed yet.
  explicit MemoryStore(Values values) : values_(std::move(values)) {}

  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override { changeInt(key, value); }
  std::string getText(std::string_view key) const override;
  void setText(std::string_view key, std::string_view value) override { changeText(key, value); }
  void deleteAll() override;
  std::uint64_t revision(std::string_view prefix) const override { return revisions_.of(prefix); }
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override;
  const StoreValues& allValues() const override { return values_; }

  // setInt and setText, saying whether the key's type or value changed. False when the key
  // already held exactly this: nothing was written or counted, and there is nothing to save.
  bool changeInt(std::string_view key, std::int32_t value);
  bool changeText(std::string_view key, std::string_view value);

  // The value under `key` with its type; null when the key holds nothing. Valid until the next
  // write.
  const Value* find(std::string_view key) const;
  // Every value, in key order.
  const Values& values() const { return values_; }

 private:
  Values values_;
  mutable KeyRevisions revisions_;
};

}  // namespace engine
