#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/data_dir.h"
#include "engine/store/sqlite_store.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz {

namespace {

// One folder per process, emptied after each input.
const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("wordslice-fuzz-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return path;
}

}  // namespace

int store(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = folder() / "store.db";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    engine::SqliteStore::OpenResult opened = engine::SqliteStore::open(file.string());
    engine::SqliteStore& s = *opened.store;
    // Whatever was read, the store works as a store.
    const std::int32_t coins = s.getInt("Coins");
    s.setInt("Coins", coins == INT32_MAX ? 0 : coins + 1);
    s.setText("Wordz0", s.getText("Wordz0") + "x");
    (void)s.keysStartingWith("Wordz");
    s.commit();
    if (s.savesProgress() && s.getInt("Coins") != (coins == INT32_MAX ? 0 : coins + 1))
      std::abort();
  } catch (const engine::StoreError&) {
    // A file that cannot be used at all is an error with a message, never a crash.
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), ec))
    std::filesystem::remove(entry.path(), ec);
  return 0;
}

}  // namespace fuzz

WORDSLICE_FUZZ_ENTRY(fuzz::store)
