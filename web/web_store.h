#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/memory_store.h"
#include "engine/store/store.h"
#include "web/browser_storage.h"

namespace web {

// The player's progress in a web browser: the same store as the desktop's, kept in the
// browser's own storage so that it survives a reload and a closed tab.
//
// All values live in memory (an engine::MemoryStore); commit() (the engine's, at the end of every
// frame) writes them out when a value changed since the last commit, as one JSON text
// {"version": 1, "values": {"Coins": 7, "Wordz0": "sand"}} replacing the last one in a single
// write, so a closed tab never leaves half of a frame's changes saved. Writes of an unchanged
// value, and frames without changes, write nothing.
//
// What can go wrong is said once, through notice(), and play goes on in memory:
//   - storage that refuses the write (full, or turned off): nothing more is written;
//   - a saved text that is not a store: it is kept aside (BrowserStorage::keepAside) and the
//     game starts afresh;
//   - a store saved by a newer version of the game: it is read, but never written over.
class WebStore final : public engine::Store {
 public:
  static constexpr int kVersion = 1;

  explicit WebStore(BrowserStorage& storage);

  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  std::string getText(std::string_view key) const override;
  void setText(std::string_view key, std::string_view value) override;
  void deleteAll() override;
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override;
  void commit() override;

  // The sentence for the player about a problem with the saved progress, once: the first
  // call after the problem returns it, later ones nothing.
  std::optional<std::string> takeNotice();
  // Whether changes are still written to the browser.
  bool saving() const { return saving_; }
  // Every value, as the saved text would hold it.
  std::string toJson() const;

 private:
  void load();
  void tell(std::string sentence);

  BrowserStorage& storage_;
  engine::MemoryStore values_;
  // The values' change count as of the last write (or the load): a frame whose count is
  // still this one changed nothing.
  std::uint64_t written_ = 0;
  bool saving_ = true;
  std::optional<std::string> notice_;
  bool told_ = false;
};

}  // namespace web
