#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/online_records.h"
#include "engine/store/memory_store.h"
#include "engine/store/store.h"
#include "web/browser_storage.h"

namespace web {

// The player's progress in a web browser: the same store as the desktop's, kept in the
// browser's own storage so that it survives a reload and a closed tab.
//
// All values live in memory (an engine::MemoryStore), and beside them the online game services'
// records (onlineRecords(): the device's key, its sessions, the reports waiting for their
// server). commit() (the engine's, at the end of every frame) writes both out when either
// changed since the last commit, as one JSON text
//   {"version": 2, "values": {"Coins": 7, "Wordz0": "sand"}, "online": {OnlineRecords::toJson}}
// replacing the last one in a single write, so a closed tab never leaves half of a frame's
// changes saved, and a score report lasts exactly when the frame that queued it does. Writes of
// an unchanged value, and frames without changes, write nothing. deleteAll() (the game's full
// reset) clears the values only: the player stays the same player on the server.
//
// Version 1 is the same text without "online", as the pages before the online services saved
// it: it loads with empty records. A page of version 1 reads a version 2 text as one from a
// newer game, and so never writes over the records it cannot keep.
//
// What can go wrong is said once, through notice(), and play goes on in memory:
//   - storage that refuses the write (full, or turned off): nothing more is written;
//   - a saved text that is not a store: it is kept aside (BrowserStorage::keepAside) and the
//     game starts afresh;
//   - a store saved by a newer version of the game: it is read, but never written over;
//   - an "online" section that cannot be read: the values load, the records start empty (the
//     next sign-in makes a new player), and the whole text is kept aside first (when that
//     fails, nothing more is written).
class WebStore final : public engine::Store {
 public:
  static constexpr int kVersion = 2;

  explicit WebStore(BrowserStorage& storage);
  WebStore(const WebStore&) = delete;
  WebStore& operator=(const WebStore&) = delete;

  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  std::string getText(std::string_view key) const override;
  void setText(std::string_view key, std::string_view value) override;
  void deleteAll() override;
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override;
  const engine::StoreValues& allValues() const override { return values_.values(); }
  void commit() override;

  // The sentence for the player about a problem with the saved progress, once: the first
  // call after the problem returns it, later ones nothing.
  std::optional<std::string> takeNotice();
  // Whether changes are still written to the browser.
  bool saving() const { return saving_; }
  // Every value and the online records, as the saved text holds them.
  std::string toJson() const;
  // The online game services' records, saved with the values; they outlast this visit while
  // the store is saving().
  engine::OnlineRecords& onlineRecords() { return online_; }

 private:
  class Online final : public engine::OnlineRecords {
   public:
    explicit Online(const WebStore& store) : store_(store) {}
    bool savesToFile() const override { return store_.saving(); }

   private:
    const WebStore& store_;
  };

  void load();
  // A saved text that cannot be read whole or in part: kept aside (the player is told `what`
  // could not be read, and `then`), or when that fails too, nothing more is written.
  void keepAside(const std::string& saved, std::string_view what, std::string_view then);
  void tell(std::string sentence);

  BrowserStorage& storage_;
  engine::MemoryStore values_;
  Online online_{*this};
  // The values' change count as of the last write (or the load): a frame whose count is
  // still this one changed nothing.
  std::uint64_t written_ = 0;
  bool saving_ = true;
  std::optional<std::string> notice_;
  bool told_ = false;
};

}  // namespace web
