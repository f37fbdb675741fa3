#pragma once

#include <memory>

#include "engine/platform/online_records.h"
#include "engine/store/sqlite_store.h"

namespace engine {

// The online game services' records in the store's own file (tables online_values and
// online_reports, migrations.h), written in the store's end-of-frame commit: a report queued
// in a frame is in the file exactly when that frame's values are, and a failed commit keeps
// both pending for the next.
class SqliteOnlineRecords final : public OnlineRecords, private SqliteStore::CommitPart {
 public:
  // Reads every record; throws StoreError when the tables cannot be read. `store` saves (it
  // has a database) and outlives these records.
  explicit SqliteOnlineRecords(SqliteStore& store);
  ~SqliteOnlineRecords() override;
  bool savesToFile() const override { return true; }

 private:
  bool hasChanges() const override { return OnlineRecords::hasChanges(); }
  void writeChanges(sqlite3* db) override;
  void changesCommitted() override { markSaved(); }
  void connectionReplaced() override;

  struct Statements;
  SqliteStore& store_;
  std::unique_ptr<Statements> statements_;  // prepared at the first commit with changes
};

// The records in the store's file, or in memory for a store that does not save there (a
// store in memory, a file it must not write). Throws StoreError as the constructor does.
std::unique_ptr<OnlineRecords> onlineRecordsOn(SqliteStore* store);

}  // namespace engine
