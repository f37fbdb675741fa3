#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The change counts behind Store::revision(prefix), for a store to keep: a prefix is counted
// from the first time somebody asks about it, and every change is checked against the few
// prefixes asked about (the game asks about one).
class KeyRevisions {
 public:
  // The count for `prefix`, which is watched from now on; never 0.
  std::uint64_t of(std::string_view prefix) {
    for (const Watched& w : watched_)
      if (w.prefix == prefix) return w.count;
    watched_.push_back({std::string(prefix), 1});
    return 1;
  }
  // A value under `key` was created, changed or deleted.
  void changed(std::string_view key) {
    for (Watched& w : watched_)
      if (key.starts_with(w.prefix)) ++w.count;
  }
  // Every value was deleted.
  void changedAll() {
    for (Watched& w : watched_) ++w.count;
  }

 private:
  struct Watched {
    std::string prefix;
    std::uint64_t count;
  };
  std::vector<Watched> watched_;
};

}  // namespace engine
