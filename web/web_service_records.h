#pragma once

#include "engine/platform/service_records.h"
#include "web/browser_storage.h"

namespace web {

// The local game services' records (best scores, unlocked achievements) in the browser's
// storage, in an area of their own beside the store's, so that a full reset of the game's
// values leaves them alone, as on the desktop. They are one JSON text
//   {"version": 1, "scores": [{"leaderboard": "L", "player": "ana", "score": 50, "at": T}],
//    "unlocked": [{"achievement": "A", "player": "ana", "at": T}]}
// rewritten whole at each change (a change is rare: a new best score, an unlock).
//
// A saved text that cannot be read is kept aside and the records start empty; when even that
// fails, or the text comes from a newer version, nothing is written over it and the records
// live for this visit only. A write the browser refuses throws StoreError, which the services
// log, and the records stay in memory.
class WebServiceRecords final : public engine::ServiceRecords {
 public:
  static constexpr int kVersion = 1;

  explicit WebServiceRecords(BrowserStorage& storage);

  bool savesToFile() const override { return saving_; }

 private:
  void saveScore(std::string_view, std::string_view, std::int64_t, std::int64_t) override {
    save();
  }
  void saveUnlock(std::string_view, std::string_view, std::int64_t) override { save(); }
  void load();
  void save();

  BrowserStorage& storage_;
  bool saving_ = true;
};

}  // namespace web
