#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/data_dir.h"

namespace engine {

// One prepared statement on a connection that the store's file is open on, for the tables
// other owners keep there; finalised when it goes. Every failure throws StoreError naming
// `owner`, the file and SQLite's reason.
class SqliteQuery {
 public:
  SqliteQuery(sqlite3* db, const char* sql, std::string owner) : db_(db), owner_(std::move(owner)) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) fail();
  }
  SqliteQuery(const SqliteQuery&) = delete;
  SqliteQuery& operator=(const SqliteQuery&) = delete;
  ~SqliteQuery() { sqlite3_finalize(stmt_); }

  void text(int index, std::string_view value) {
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
      fail();
  }
  void blob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK)
      fail();
  }
  void number(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail();
  }
  bool row() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  // A text or a blob column's bytes.
  std::string columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
  }
  std::int64_t columnNumber(int index) const { return sqlite3_column_int64(stmt_, index); }
  // Runs a statement that returns no rows, and makes it ready to bind and run again.
  void run() {
    struct Reset {
      sqlite3_stmt* statement;
      ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
      }
    } reset{stmt_};
    while (row()) {
    }
  }

 private:
  [[noreturn]] void fail() const {
    const char* file = sqlite3_db_filename(db_, "main");
    throw StoreError(owner_ + " in " + (file != nullptr && *file != '\0' ? file : "memory") +
                     " could not be used: " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  std::string owner_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace engine
