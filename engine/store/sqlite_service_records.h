#pragma once

#include <memory>
#include <optional>

#include "engine/platform/service_records.h"

struct sqlite3;

namespace engine {

// The game services' records in the store's own file, in tables of their own (migrations.h),
// on the store's connection (SqliteStore::database()). Every record is read at construction;
// each change is written at once, as one statement in its own transaction, between the
// store's commits.
class SqliteServiceRecords final : public ServiceRecords {
 public:
  // `db`: the store's connection, whose file has the tables. Throws StoreError when the
  // tables cannot be read.
  explicit SqliteServiceRecords(sqlite3* db);

  bool savesToFile() const override { return true; }

 private:
  void saveScore(std::string_view leaderboard, std::string_view player, std::int64_t score,
                 std::int64_t at) override;
  void saveUnlock(std::string_view achievement, std::string_view player, std::int64_t at) override;
  void write(const char* sql, std::string_view a, std::string_view b, std::int64_t x,
             std::optional<std::int64_t> y);

  sqlite3* db_;
};

// The records on the store's connection, or in memory for a store that has none (one in
// memory, or a file it must not write). Throws StoreError as the constructor does.
std::unique_ptr<ServiceRecords> serviceRecordsOn(sqlite3* db);

}  // namespace engine
