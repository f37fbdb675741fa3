#pragma once

// What the benchmarks share: the shipped word list, a player's found words in a store, a store
// file of their own, and the process's resident memory.

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/local_game.h"
#include "engine/core/resources.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"
#include "game/state/keys.h"
#include "game/words/word_list.h"

namespace bench_support {

inline double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// How long the game takes to build its first scene `scene` and run that scene's first frame
// (its load and start steps): what a player waits for when the scene opens.
inline double firstSceneSeconds(app::LocalGame& game, const std::string& scene) {
  const auto t = std::chrono::steady_clock::now();
  game.start(scene);
  game.step();
  return secondsSince(t);
}

inline std::filesystem::path dictionaryPath() {
  return std::filesystem::path(WORDSLICE_SOURCE_ASSETS) / "dictionary";
}

// The shipped word list's bytes, read once.
inline const std::string& shippedText() {
  static const std::string text = [] {
    engine::Resources assets(WORDSLICE_SOURCE_ASSETS);
    return std::string(assets.text("dictionary").value_or(""));
  }();
  return text;
}

// A player who has found `count` real words: every kFoundStride-th entry of the shipped list,
// so that the entries between stay new. Returns the number stored.
inline constexpr std::size_t kFoundStride = 5;
inline std::int32_t storeFoundWords(engine::Store& store, std::int32_t count) {
  const game::WordList list(shippedText());
  std::int32_t stored = 0;
  for (std::size_t i = 0; stored < count && i < list.size(); i += kFoundStride, ++stored)
    store.setText(game::keys::wordz(static_cast<std::size_t>(stored)), list[i]);
  store.setInt(game::keys::kNumberOfWords, stored);
  return stored;
}

// A fresh store file name in the temporary folder, removed with its companions when this goes.
class TempStoreFile {
 public:
  explicit TempStoreFile(std::string_view tag) {
    path_ = (std::filesystem::temp_directory_path() /
             ("wordslice-bench-" + std::string(tag) + "-" + std::to_string(::getpid()) + ".db"))
                .string();
    remove();
  }
  ~TempStoreFile() { remove(); }
  TempStoreFile(const TempStoreFile&) = delete;
  TempStoreFile& operator=(const TempStoreFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  void remove() {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"})
      std::filesystem::remove(path_ + suffix, ec);
  }
  std::string path_;
};

// A game on the store file, which holds `found` of the player's found words (storeFoundWords)
// and nothing else; no scene is loaded yet.
inline std::unique_ptr<app::LocalGame> gameWithFoundWords(const TempStoreFile& file,
                                                          std::int32_t found) {
  {
    auto opened = engine::SqliteStore::open(file.path());
    storeFoundWords(*opened.store, found);
    opened.store->commit();
  }
  app::HostOptions options;
  options.store = file.path();
  options.echoLog = false;
  return std::make_unique<app::LocalGame>(options);
}

// The process's resident memory now (VmRSS) or at its peak (VmHWM), in MiB; 0 where the
// system does not say.
inline double residentMiB(const char* field = "VmRSS:") {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string want(field);
  while (std::getline(in, line)) {
    if (line.rfind(want, 0) == 0) return std::stod(line.substr(want.size())) / 1024.0;
  }
  return 0;
}
// New words in turn from all over the list (a word near its start would cut the scan short),
// never one of those storeFoundWords stored.
class NewWords {
 public:
  explicit NewWords(const game::WordList& list) : list_(list) {}
  std::string next() {
    do {
      at_ = (at_ + 7919) % list_.size();
    } while (at_ % kFoundStride == 0);
    return std::string(list_[at_]);
  }

 private:
  const game::WordList& list_;
  std::size_t at_ = 0;
};

// The bytes the allocator has handed out and not yet been given back, in MiB: unlike the
// resident memory, blind to pages the allocator keeps for later.
inline double heapInUseMiB() {
  return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

inline double peakResidentMiB() {
  return residentMiB("VmHWM:");
}

}  // namespace bench_support
