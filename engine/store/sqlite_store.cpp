#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <limits>
#include <system_error>
#include <utility>

namespace engine {

namespace {

constexpr int kSchemaVersion = 1;
constexpr std::int64_t kKindInt = 0;
constexpr std::int64_t kKindText = 1;

// The CHECK keeps every row one well-formed typed value, so a row read back can only be odd
// when the file itself is damaged. The text must stay byte-identical: open() compares it with
// the schema stored in the file to recognise our own store.
constexpr const char* kCreateTable =
    "CREATE TABLE kv(key TEXT NOT NULL PRIMARY KEY, kind INTEGER NOT NULL, int_value INTEGER, "
    "text_value TEXT, CHECK ((kind = 0 AND int_value IS NOT NULL AND int_value BETWEEN "
    "-2147483648 AND 2147483647 AND text_value IS NULL) OR (kind = 1 AND int_value IS NULL AND "
    "text_value IS NOT NULL))) STRICT, WITHOUT ROWID";

constexpr int kBusyTimeoutMs = 250;

// The same type as SqliteStore::Values, which is private.
using ValueMap = std::map<std::string, std::variant<std::int32_t, std::string>, std::less<>>;
constexpr mode_t kPrivateFileMode = 0600;

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

// An SQLite call that failed; turned into a StoreError (or a verdict on the file) by the
// caller, which knows what was being done.
class SqlFailure : public std::runtime_error {
 public:
  SqlFailure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int primaryCode() const { return code_ & 0xff; }

 private:
  int code_;
};

[[noreturn]] void throwSql(sqlite3* db, int code) {
  throw SqlFailure(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

class Database {
 public:
  Database() = default;
  explicit Database(sqlite3* db) : db_(db) {}
  Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Database& operator=(Database&& other) noexcept {
    if (this != &other) {
      close();
      db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
  }
  ~Database() { close(); }

  sqlite3* get() const { return db_; }
  void close() {
    if (db_ != nullptr) sqlite3_close_v2(std::exchange(db_, nullptr));
  }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    const int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) throwSql(db, rc);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* get() const { return stmt_; }

  // True while there is a row to read; resets the statement after its last row or an error,
  // so it is ready for the next use.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (rc != SQLITE_DONE) throwSql(db_, rc);
    return false;
  }

  // For statements that return no rows, or whose rows are of no interest.
  void run() {
    while (step()) {
    }
  }

  void bindText(int index, std::string_view text) {
    // A null destructor tells SQLite the bytes stay put until the statement is reset, which
    // step() does before the caller's text can go away.
    check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), nullptr, SQLITE_UTF8));
  }
  void bindInt(int index, std::int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }
  void bindNull(int index) { check(sqlite3_bind_null(stmt_, index)); }

  std::string columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))};
  }
  std::int64_t columnInt(int index) const { return sqlite3_column_int64(stmt_, index); }
  int columnType(int index) const { return sqlite3_column_type(stmt_, index); }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) throwSql(db_, rc);
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void execute(sqlite3* db, const std::string& sql) {
  Statement(db, sql).run();
}

int readInt(sqlite3* db, const char* sql) {
  Statement statement(db, sql);
  const int value = statement.step() ? static_cast<int>(statement.columnInt(0)) : 0;
  statement.run();
  return value;
}

// A checkpoint on close would write into a file we have not yet judged readable; it is
// switched back on once the file has passed.
void setCheckpointOnClose(sqlite3* db, bool enabled) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, enabled ? 0 : 1, nullptr);
}

Database connect(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) {
    throw StoreError("Cannot open the store file " + path + ": " +
                     (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  setCheckpointOnClose(db.get(), false);
  return db;
}

// Creates the file ourselves so that it is the player's alone from the first byte; SQLite
// gives its -wal and -shm files the same mode.
void preparePrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) throw StoreError("Cannot open the store file " + path + ": " + errnoText(errno));
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && (info.st_mode & 07777) != kPrivateFileMode) ::fchmod(fd, kPrivateFileMode);
  ::close(fd);
  if (!regular) throw StoreError("Cannot open the store file " + path + ": it is not a file");
}

// Reads the whole file as our store. Returns what makes it unusable, or nothing when it is
// ours (values filled in) or a new, empty database (`fresh` set). Only reads: the file is not
// touched before it has passed. Failures that say nothing about the file's content (locked,
// out of memory, I/O) are thrown as StoreError rather than taken for damage.
std::optional<std::string> inspect(sqlite3* db, const std::string& path, ValueMap& values,
                                   bool& fresh) {
  values.clear();
  fresh = false;
  try {
    {
      Statement check(db, "PRAGMA quick_check");
      std::string report;
      while (check.step()) {
        if (!report.empty()) report += "; ";
        report += check.columnText(0);
      }
      if (report != "ok") return "quick_check reports: " + report;
    }

    const int version = readInt(db, "PRAGMA user_version");
    if (version > kSchemaVersion) {
      return "it was written by a newer version of the game (store version " +
             std::to_string(version) + ")";
    }

    Statement schema(db, "SELECT type, name, sql FROM sqlite_schema");
    int objects = 0;
    bool ours = true;
    while (schema.step()) {
      ++objects;
      ours = ours && schema.columnText(0) == "table" && schema.columnText(1) == "kv" &&
             schema.columnText(2) == kCreateTable;
    }
    if (version == 0 && objects == 0) {
      fresh = true;
      return std::nullopt;
    }
    if (version != kSchemaVersion || objects != 1 || !ours) {
      return "it does not hold the tables of a store (store version " + std::to_string(version) +
             ")";
    }

    Statement rows(db, "SELECT key, kind, int_value, text_value FROM kv");
    while (rows.step()) {
      const std::int64_t kind = rows.columnInt(1);
      const std::int64_t number = rows.columnInt(2);
      if (rows.columnType(0) == SQLITE_TEXT && kind == kKindInt &&
          rows.columnType(2) == SQLITE_INTEGER &&
          number >= std::numeric_limits<std::int32_t>::min() &&
          number <= std::numeric_limits<std::int32_t>::max()) {
        values.emplace(rows.columnText(0), static_cast<std::int32_t>(number));
      } else if (rows.columnType(0) == SQLITE_TEXT && kind == kKindText &&
                 rows.columnType(3) == SQLITE_TEXT) {
        values.emplace(rows.columnText(0), rows.columnText(3));
      } else {
        values.clear();
        return "a stored value is malformed";
      }
    }
    return std::nullopt;
  } catch (const SqlFailure& failure) {
    if (failure.primaryCode() == SQLITE_NOTADB || failure.primaryCode() == SQLITE_CORRUPT) {
      values.clear();
      return failure.what();
    }
    throw StoreError("Cannot read the store file " + path + ": " + failure.what());
  }
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Renames without ever replacing an existing file; false when `to` is taken.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace flag: check, then rename.
    if (exists(to)) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
  }
  throw std::system_error(errno, std::generic_category());
}

std::string timeStamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return {text, length};
}

// Moves an unreadable store file out of the way under a new name and returns that name. Its
// write-ahead log and rollback journal go with it, since they may hold part of the player's
// data and would otherwise be replayed into the fresh store; the shared-memory index holds
// nothing of its own and is removed.
std::string moveAside(const std::string& path, std::chrono::system_clock::time_point now) {
  const std::string base = path + ".damaged-" + timeStamp(now);
  constexpr int kMaxAttempts = 1000;
  try {
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
      const std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
      if (!renameNoReplace(path, aside)) continue;

      struct stat info {};
      const std::string wal = path + "-wal";
      if (::lstat(wal.c_str(), &info) == 0) {
        if (info.st_size == 0) {
          ::unlink(wal.c_str());
        } else if (!renameNoReplace(wal, aside + "-wal")) {
          throw std::system_error(EEXIST, std::generic_category());
        }
      }
      const std::string journal = path + "-journal";
      if (exists(journal) && !renameNoReplace(journal, aside + "-journal")) {
        throw std::system_error(EEXIST, std::generic_category());
      }
      ::unlink((path + "-shm").c_str());
      return aside;
    }
  } catch (const std::system_error& error) {
    throw StoreError("The saved progress in " + path +
                     " could not be read and could not be moved aside: " + error.what());
  }
  throw StoreError("The saved progress in " + path +
                   " could not be read and could not be moved aside: every name " + base +
                   "-N is taken");
}

}  // namespace

struct SqliteStore::Connection {
  explicit Connection(Database database)
      : db(std::move(database)),
        begin(db.get(), "BEGIN IMMEDIATE"),
        commit(db.get(), "COMMIT"),
        rollback(db.get(), "ROLLBACK"),
        clear(db.get(), "DELETE FROM kv"),
        upsert(db.get(),
               "INSERT INTO kv(key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4) "
               "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
               "int_value = excluded.int_value, text_value = excluded.text_value") {}

  // Declared first, so it is closed after every statement is finalised.
  Database db;
  Statement begin;
  Statement commit;
  Statement rollback;
  Statement clear;
  Statement upsert;
};

SqliteStore::OpenResult SqliteStore::open(const std::string& path,
                                          std::chrono::system_clock::time_point now) {
  if (path.empty()) throw StoreError("The store needs a file name");
  const bool inMemory = path == ":memory:";
  if (!inMemory) {
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) createPrivateFolders(folder.string());
    preparePrivateFile(path);
  }

  OpenResult result;
  Database db = connect(path);
  Values values;
  bool fresh = false;
  if (auto problem = inspect(db.get(), path, values, fresh)) {
    db.close();
    const std::string aside = moveAside(path, now);
    result.notice = "The saved progress in " + path + " could not be read; it was kept as " +
                    aside + " and a fresh store was started.";
    result.problem = std::move(*problem);

    preparePrivateFile(path);
    db = connect(path);
    if (auto again = inspect(db.get(), path, values, fresh); again || !fresh) {
      throw StoreError("Cannot start a fresh store in " + path +
                       ": the new file is not empty or cannot be read");
    }
  }

  try {
    // WAL with synchronous=NORMAL: a commit is one append, and a crash or power loss can
    // only lose the last frames, never tear one.
    execute(db.get(), "PRAGMA journal_mode = WAL");
    execute(db.get(), "PRAGMA synchronous = NORMAL");
    if (fresh) {
      execute(db.get(), "BEGIN IMMEDIATE");
      execute(db.get(), kCreateTable);
      execute(db.get(), "PRAGMA user_version = " + std::to_string(kSchemaVersion));
      execute(db.get(), "COMMIT");
    }
    setCheckpointOnClose(db.get(), true);
    auto connection = std::make_unique<Connection>(std::move(db));
    result.store.reset(new SqliteStore(path, std::move(connection), std::move(values)));
  } catch (const SqlFailure& failure) {
    throw StoreError("Cannot prepare the store file " + path + ": " + failure.what());
  }
  return result;
}

SqliteStore::SqliteStore(std::string path, std::unique_ptr<Connection> connection, Values values)
    : path_(std::move(path)), connection_(std::move(connection)), values_(std::move(values)) {}

SqliteStore::~SqliteStore() {
  try {
    commit();
  } catch (const StoreError& error) {
    std::cerr << error.what() << '\n';
  }
}

std::int32_t SqliteStore::getInt(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return 0;
  const auto* value = std::get_if<std::int32_t>(&found->second);
  return value != nullptr ? *value : 0;
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
  write(key, value);
}

std::string SqliteStore::getText(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return {};
  const auto* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? *value : std::string();
}

void SqliteStore::setText(std::string_view key, std::string_view value) {
  write(key, std::string(value));
}

void SqliteStore::deleteAll() {
  // Every key on disk is also in memory unless a delete-all is already pending, so an empty
  // memory copy means there is nothing left to delete.
  if (values_.empty()) return;
  values_.clear();
  dirty_.clear();
  clearPending_ = true;
}

void SqliteStore::write(std::string_view key, Value value) {
  auto found = values_.find(key);
  if (found == values_.end()) {
    found = values_.emplace(std::string(key), std::move(value)).first;
  } else if (found->second == value) {
    return;
  } else {
    found->second = std::move(value);
  }
  dirty_.insert(found->first);
}

void SqliteStore::commit() {
  if (!clearPending_ && dirty_.empty()) return;
  Connection& c = *connection_;
  try {
    c.begin.run();
    if (clearPending_) c.clear.run();
    for (const std::string& key : dirty_) {
      const Value& value = values_.find(key)->second;
      c.upsert.bindText(1, key);
      if (const auto* number = std::get_if<std::int32_t>(&value)) {
        c.upsert.bindInt(2, kKindInt);
        c.upsert.bindInt(3, *number);
        c.upsert.bindNull(4);
      } else {
        c.upsert.bindInt(2, kKindText);
        c.upsert.bindNull(3);
        c.upsert.bindText(4, std::get<std::string>(value));
      }
      c.upsert.run();
    }
    c.commit.run();
  } catch (const SqlFailure& failure) {
    if (sqlite3_get_autocommit(c.db.get()) == 0) {
      try {
        c.rollback.run();
      } catch (const SqlFailure&) {
        // SQLite may already have rolled back on its own; either way nothing was committed.
      }
    }
    throw StoreError("Cannot save progress to " + path_ + ": " + failure.what());
  }
  dirty_.clear();
  clearPending_ = false;
}

}  // namespace engine
