#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/store/key_revisions.h"
#include "engine/store/store.h"

namespace engine {

// A store that lives and dies with the process: for tests, scenarios and runs that must leave
// nothing behind. Its commit has nothing to do.
class MemoryStore final : public Store {
 public:
  using Value = std::variant<std::int32_t, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;

  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  std::string getText(std::string_view key) const override;
  void setText(std::string_view key, std::string_view value) override;
  void deleteAll() override;
  std::uint64_t revision(std::string_view prefix) const override { return revisions_.of(prefix); }
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override;

  // Every value, in key order (for a store that keeps its values here and saves them its own
  // way, as the web page's does).
  const Values& values() const { return values_; }

 private:
  Values values_;
  mutable KeyRevisions revisions_;
};

}  // namespace engine
