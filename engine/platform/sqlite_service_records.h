#pragma once

#include <memory>
#include <optional>

#include "engine/platform/service_records.h"
#include "engine/store/sqlite_store.h"

namespace engine {

// The game services' records in the store's own file, in tables of their own (migrations.h),
// on the store's connection (SqliteStore::database(), looked up for every write, since the
// store may move to a new file). Every record is read at construction; each change is written
// at once, as one statement in its own transaction, between the store's commits.
class SqliteServiceRecords final : public ServiceRecords {
 public:
  // `store` saves (it has a database) and outlives these records. Throws StoreError when the
  // tables cannot be read.
  explicit SqliteServiceRecords(SqliteStore& store);

  bool savesToFile() const override { return true; }

 private:
  void saveScore(std::string_view leaderboard, std::string_view player, std::int64_t score,
                 std::int64_t at) override;
  void saveUnlock(std::string_view achievement, std::string_view player, std::int64_t at) override;
  void write(const char* sql, std::string_view a, std::string_view b, std::int64_t x,
             std::optional<std::int64_t> y);

  SqliteStore& store_;
};

// The records in the store's file, or in memory for a store that does not save there (one in
// memory, or a file it must not write). Throws StoreError as the constructor does.
std::unique_ptr<ServiceRecords> serviceRecordsOn(SqliteStore* store);

}  // namespace engine
