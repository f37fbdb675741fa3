#pragma once

#include <stdexcept>

#include "engine/store/memory_store.h"

namespace testing_support {

// A store in memory that counts its commits and, while `failing`, fails them as a full disk
// would.
struct CountingStore : engine::Store {
  engine::MemoryStore values;
  bool failing = false;
  int commits = 0;
  std::int32_t getInt(std::string_view key) const override { return values.getInt(key); }
  void setInt(std::string_view key, std::int32_t v) override { values.setInt(key, v); }
  std::string getText(std::string_view key) const override { return values.getText(key); }
  void setText(std::string_view key, std::string_view v) override { values.setText(key, v); }
  void deleteAll() override { values.deleteAll(); }
  void commit() override {
    ++commits;
    if (failing) throw std::runtime_error("disk full");
  }
};

}  // namespace testing_support
