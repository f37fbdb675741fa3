#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/store/memory_store.h"

namespace testing_support {

// A store in memory that counts its commits, remembers which integers each commit made
// lasting and, while `failing`, fails its commits as a full disk would (what was pending stays
// pending).
struct CountingStore : engine::Store {
  engine::MemoryStore values;
  bool failing = false;
  int commits = 0;  // commits asked for, the failed ones included
  std::map<std::string, std::int32_t, std::less<>> committed;

  std::int32_t getInt(std::string_view key) const override { return values.getInt(key); }
  void setInt(std::string_view key, std::int32_t v) override {
    values.setInt(key, v);
    pending_[std::string(key)] = v;
  }
  std::string getText(std::string_view key) const override { return values.getText(key); }
  void setText(std::string_view key, std::string_view v) override { values.setText(key, v); }
  void deleteAll() override { values.deleteAll(); }
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override {
    return values.keysStartingWith(prefix);
  }
  const engine::StoreValues& allValues() const override { return values.allValues(); }
  void commit() override {
    ++commits;
    if (failing) throw std::runtime_error("disk full");
    for (const auto& [key, value] : pending_) committed[key] = value;
    pending_.clear();
  }

 private:
  std::map<std::string, std::int32_t, std::less<>> pending_;
};

}  // namespace testing_support
