#include "engine/store/migrations.h"

namespace engine {

namespace {

constexpr StoreMigration kSteps[] = {
    // 1: the values. The CHECK keeps every row one well-formed typed value, so a row read back
    // can only be odd when the file itself is damaged.
    {"the values table",
     "CREATE TABLE kv(key TEXT NOT NULL PRIMARY KEY, kind INTEGER NOT NULL, int_value INTEGER, "
     "text_value TEXT, CHECK ((kind = 0 AND int_value IS NOT NULL AND int_value BETWEEN "
     "-2147483648 AND 2147483647 AND text_value IS NULL) OR (kind = 1 AND int_value IS NULL AND "
     "text_value IS NOT NULL))) STRICT, WITHOUT ROWID"},
    // Add the next step here.
};

}  // namespace

std::span<const StoreMigration> storeMigrations() {
  return kSteps;
}

}  // namespace engine
