#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace engine {

namespace {

constexpr std::int64_t kKindInt = 0;
constexpr std::int64_t kKindText = 1;

constexpr int kBusyTimeoutMs = 250;

constexpr mode_t kPrivateFileMode = 0600;

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

// An SQLite call that failed; turned into a StoreError (or a verdict on the file) by the
// caller, which knows what was being done.
class SqlFailure : public std::runtime_error {
 public:
  SqlFailure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }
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
// gives its -wal and -shm files the same mode. An existing file is left as it is here: its
// mode is set only once it has been judged ours (makePrivate).
void preparePrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFileMode);
  // A file the player may read but not write is played in memory (see open()).
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw StoreError("Cannot open the store file " + path + ": " + errnoText(errno));
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) throw StoreError("Cannot open the store file " + path + ": it is not a file");
}

void makePrivate(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      (info.st_mode & 07777) != kPrivateFileMode)
    ::chmod(path.c_str(), kPrivateFileMode);
}

// Which file a name leads to: two names with the same id are one file.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  static FileId of(const struct stat& info) { return {info.st_dev, info.st_ino}; }
  // The file `path` leads to, following symbolic links; unset when there is none.
  static std::optional<FileId> at(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return of(info);
  }
  auto operator<=>(const FileId&) const = default;
};

// Removes the name `path` only while it still leads to the file `id`.
void removeIfStill(const std::string& path, std::optional<FileId> id) {
  struct stat info {};
  if (id && ::lstat(path.c_str(), &info) == 0 && FileId::of(info) == *id) ::unlink(path.c_str());
}

// What open() makes of a file.
struct Verdict {
  enum class Kind { kOurs, kNewer, kDamaged };
  Kind kind = Kind::kOurs;
  int version = 0;
  // Why the file is damaged.
  std::string problem;
};

// Failures that say nothing about the file's content: the file is locked, the disk is full or
// failing, memory ran out. They are reported as StoreError, never taken for damage or for a
// schema that does not fit.
bool isEnvironmentFailure(const SqlFailure& failure) {
  switch (failure.primaryCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_INTERRUPT:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

bool isDamage(const SqlFailure& failure) {
  return failure.primaryCode() == SQLITE_NOTADB || failure.primaryCode() == SQLITE_CORRUPT;
}

// True when the file has the store's own `kv` table with exactly the store's columns, `key`
// its primary key (the upsert of a commit needs it).
bool hasOurTable(sqlite3* db) {
  Statement columns(db, "SELECT name, pk FROM pragma_table_info('kv', 'main')");
  std::map<std::string, std::int64_t> found;
  while (columns.step()) found.emplace(columns.columnText(0), columns.columnInt(1));
  const std::map<std::string, std::int64_t> ours = {
      {"key", 1}, {"kind", 0}, {"int_value", 0}, {"text_value", 0}};
  return found == ours && readInt(db,
                                  "SELECT count(*) FROM main.sqlite_schema "
                                  "WHERE type = 'table' AND name = 'kv'") == 1;
}

bool hasObjectNamedKv(sqlite3* db) {
  return readInt(db, "SELECT count(*) FROM main.sqlite_schema WHERE name = 'kv' COLLATE NOCASE") >
         0;
}

// Reads every row of `kv` that is one well-formed typed value into `values`, the map the
// store's memory copy then starts with, and returns how many rows were not.
std::size_t readValues(sqlite3* db, MemoryStore::Values& values) {
  values.clear();
  std::size_t malformed = 0;
  Statement rows(db, "SELECT key, kind, int_value, text_value FROM main.kv");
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
      ++malformed;
    }
  }
  return malformed;
}

// Judges the file and, when it is ours at version 1 or later, reads its values. Only reads:
// the file is not touched before it has passed. A newer file is not checked further, since
// nothing of this program will ever write to it.
Verdict inspect(sqlite3* db, const std::string& path, int latest, MemoryStore::Values& values) {
  values.clear();
  Verdict verdict;
  try {
    verdict.version = readInt(db, "PRAGMA user_version");
    if (verdict.version > latest) {
      verdict.kind = Verdict::Kind::kNewer;
      return verdict;
    }
    {
      // The full check, not quick_check: only it sees rows out of their key's order (what two
      // copies writing one file leave behind), which make look-ups and commits miss rows.
      Statement check(db, "PRAGMA integrity_check");
      std::string report;
      while (check.step()) {
        if (!report.empty()) report += "; ";
        report += check.columnText(0);
      }
      if (report != "ok") {
        verdict.kind = Verdict::Kind::kDamaged;
        verdict.problem = "integrity_check reports: " + report;
        return verdict;
      }
    }
    const std::string version = " (store version " + std::to_string(verdict.version) + ")";
    verdict.kind = Verdict::Kind::kDamaged;
    if (verdict.version < 0) {
      verdict.problem = "its store version is not one the game ever wrote" + version;
    } else if (verdict.version == 0 && hasObjectNamedKv(db)) {
      verdict.problem = "it holds a kv that is not the store's" + version;
    } else if (verdict.version > 0 && !hasOurTable(db)) {
      verdict.problem = "its kv table does not have the store's columns" + version;
    } else if (verdict.version > 0 && readValues(db, values) > 0) {
      values.clear();
      verdict.problem = "a stored value is malformed" + version;
    } else {
      verdict.kind = Verdict::Kind::kOurs;
    }
    return verdict;
  } catch (const SqlFailure& failure) {
    if (!isDamage(failure)) {
      throw StoreError("Cannot read the store file " + path + ": " + failure.what());
    }
    values.clear();
    verdict.kind = Verdict::Kind::kDamaged;
    verdict.problem = failure.what();
    return verdict;
  }
}

// Runs every statement of a step.
void executeScript(sqlite3* db, std::string_view sql) {
  while (!sql.empty()) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    if (rc != SQLITE_OK) throwSql(db, rc);
    sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    if (raw == nullptr) continue;  // only blanks or a comment were left
    int step = SQLITE_ROW;
    while (step == SQLITE_ROW) step = sqlite3_step(raw);
    sqlite3_finalize(raw);
    if (step != SQLITE_DONE) throwSql(db, step);
  }
}

// Runs the steps the file has not had yet and records the new version, all in one
// transaction. The version is read again inside it, since another copy of the game may have
// updated the file in the meantime. Throws SqlFailure, naming the step that failed, after
// rolling everything back.
void migrate(sqlite3* db, std::span<const StoreMigration> steps) {
  const int latest = static_cast<int>(steps.size());
  execute(db, "BEGIN IMMEDIATE");
  try {
    const int version = readInt(db, "PRAGMA user_version");
    if (version < 0 || version > latest) {
      throw SqlFailure(SQLITE_ERROR, "the file changed to store version " +
                                         std::to_string(version) + " while it was opened");
    }
    for (int number = version + 1; number <= latest; ++number) {
      const StoreMigration& step = steps[static_cast<std::size_t>(number - 1)];
      try {
        executeScript(db, step.sql);
      } catch (const SqlFailure& failure) {
        throw SqlFailure(failure.code(), "step " + std::to_string(number) + " (" +
                                             std::string(step.name) + "): " + failure.what());
      }
    }
    execute(db, "PRAGMA user_version = " + std::to_string(latest));
    execute(db, "COMMIT");
  } catch (const SqlFailure&) {
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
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

// The same, false on any failure.
bool renameNoReplaceOrFalse(const std::string& from, const std::string& to) {
  try {
    return renameNoReplace(from, to);
  } catch (const std::system_error&) {
    return false;
  }
}

// The name tried at the given attempt when `base` may be taken: base, then base-2, base-3, ...
std::string numberedName(const std::string& base, int attempt) {
  return attempt == 1 ? base : base + "-" + std::to_string(attempt);
}

std::string timeStamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return {text, length};
}

// Moves a store file out of the way under a new name, "<path>.<label>-YYYYMMDD-HHMMSS" (with
// "-2", "-3", ... if that name is taken), and returns that name. Its write-ahead log and
// rollback journal go with it, since they may hold part of the player's data and would
// otherwise be replayed into the file made at the path next; the shared-memory index holds
// nothing of its own and is removed. Throws std::system_error, or std::runtime_error when
// every name is taken.
std::string moveAside(const std::string& path, std::string_view label,
                      std::chrono::system_clock::time_point now) {
  const std::string base = path + "." + std::string(label) + "-" + timeStamp(now);
  constexpr int kMaxAttempts = 1000;
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string aside = numberedName(base, attempt);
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
  throw std::runtime_error("every name " + base + "-N is taken");
}

// The store version in the file's header, when the file starts as an SQLite database does.
// Read with a plain read, so that nothing of SQLite comes near a file that may not be ours.
std::optional<std::int32_t> headerVersion(const std::string& path) {
  constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero
  constexpr std::size_t kVersionAt = 60;
  unsigned char header[kVersionAt + 4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::size_t got = 0;
  while (got < sizeof header) {
    const ssize_t n = ::read(fd, header + got, sizeof header - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0) return std::nullopt;
  std::uint32_t version = 0;
  for (std::size_t i = 0; i < 4; ++i) version = (version << 8) | header[kVersionAt + i];
  return static_cast<std::int32_t>(version);
}

bool nonEmpty(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_size > 0;
}

// "file:" and the path with every byte that could mean something in a URI escaped.
std::string fileUri(const std::string& path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xf];
    }
  }
  return uri;
}

// Reads what it can of a newer file's values into `values` on a connection that only reads,
// and says what it left out, if anything. Rows of kinds this program does not know are
// skipped: the game plays on with the rest.
std::string readNewerValues(sqlite3* db, MemoryStore::Values& values) {
  try {
    if (const std::size_t odd = readValues(db, values); odd > 0) {
      return std::to_string(odd) + " of its values were not understood and left out";
    }
  } catch (const SqlFailure& failure) {
    values.clear();
    return std::string("its values could not be read: ") + failure.what();
  }
  return {};
}

// The same for a file with no write-ahead log, read without any chance of changing it: SQLite
// is told the file is on read-only media, so it takes no lock and makes no -wal or -shm (and
// would not see a log, hence only for a file without one).
std::string readNewerFile(const std::string& path, MemoryStore::Values& values) {
  values.clear();
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2((fileUri(path) + "?immutable=1").c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) {
    return std::string("its values could not be read: ") +
           (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  }
  return readNewerValues(db.get(), values);
}

}  // namespace

struct SqliteStore::Connection {
  // Puts the file, which has passed and is up to date, in WAL mode: with synchronous=NORMAL a
  // commit is one append, and a crash or power loss can only lose the last frames, never tear
  // one. Throws SqlFailure.
  static std::unique_ptr<Connection> start(Database database, const std::string& path) {
    execute(database.get(), "PRAGMA journal_mode = WAL");
    execute(database.get(), "PRAGMA synchronous = NORMAL");
    setCheckpointOnClose(database.get(), true);
    auto connection = std::make_unique<Connection>(std::move(database));
    connection->wal = FileId::at(path + "-wal");
    connection->shm = FileId::at(path + "-shm");
    return connection;
  }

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
  // The log and the index SQLite made beside the file when it was opened: the names may come
  // to lead elsewhere once the file has been removed or replaced.
  std::optional<FileId> wal;
  std::optional<FileId> shm;
};

// The advisory lock that makes one process at a time the owner of a store file. It is an flock
// on the store file itself, and so on its inode: every name that reaches the file (a hard link,
// a symbolic link, a relative path) meets the same lock, and there is nothing beside the file to
// remove to get round it. flock locks belong to the open file description, and the kernel lets
// go when the process ends however it ends. SQLite's own locks are POSIX record locks (on the
// file, and in WAL mode on its -shm), which flock does not touch; SQLite opens the file once per
// connection and keeps that descriptor until the connection closes.
//
// Record locks have one trap: closing any descriptor of a file drops every record lock the
// process holds on it. A second open in this process must therefore never open and close the
// file under a live store's connection, so it is refused by the files this process already
// owns (by device and inode, looked up by name) before the file is opened at all.
struct SqliteStore::Lock {
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() {
    const std::lock_guard guard(ownedFiles().mutex);
    if (fd >= 0) ::close(fd);
    if (olderFd >= 0) ::close(olderFd);
    if (owned) ownedFiles().ids.erase(id);
  }

  // Takes the lock for the store at `path`, creating the file (mode 0600) when missing, or
  // throws StoreInUse. When the file cannot be opened at all there is nothing to share it
  // through, and whatever open() does next reports the real trouble; a file system without
  // flock leaves the store unlocked.
  static std::unique_ptr<Lock> take(const std::string& path, bool heedOlder = true) {
    auto lock = std::unique_ptr<Lock>(new Lock());
    const std::lock_guard guard(ownedFiles().mutex);
    std::set<FileId>& owned = ownedFiles().ids;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && owned.contains(FileId::of(info))) throw inUse(path);
    // Read-only is enough for flock, and works in a folder the player may not write to.
    lock->fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, kPrivateFileMode);
    if (lock->fd < 0) return lock;
    if (::fstat(lock->fd, &info) != 0 || !S_ISREG(info.st_mode)) return lock;
    lock->id = FileId::of(info);
    lock->identified = true;
    // The name now leads to a file this process owns: it was moved here between the two looks.
    if (owned.contains(lock->id)) throw inUse(path);
    if (!flockOrFail(lock->fd, path)) return lock;

    // Older versions lock "<path>.lock" instead; while one is there, an older copy may hold it.
    // It is never made, and one left behind costs nothing.
    if (heedOlder) {
      const std::string older = path + ".lock";
      lock->olderFd = ::open(older.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
      if (lock->olderFd >= 0) flockOrFail(lock->olderFd, path);
    }

    owned.insert(lock->id);
    lock->owned = true;
    return lock;
  }

  // A new file at `path`, made the player's alone and locked before anyone else can see it; null
  // when the name is taken. Throws StoreError when it cannot be made.
  static std::unique_ptr<Lock> onNewFile(const std::string& path) {
    auto lock = std::unique_ptr<Lock>(new Lock());
    const std::lock_guard guard(ownedFiles().mutex);
    lock->fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kPrivateFileMode);
    if (lock->fd < 0) {
      if (errno == EEXIST) return nullptr;
      throw StoreError("Cannot make the file " + path + ": " + errnoText(errno));
    }
    struct stat info {};
    if (::fstat(lock->fd, &info) == 0) {
      lock->id = FileId::of(info);
      lock->identified = true;
    }
    if (lock->identified && flockOrFail(lock->fd, path)) {
      ownedFiles().ids.insert(lock->id);
      lock->owned = true;
    }
    return lock;
  }

  // After the file was moved aside: the fresh file at `path` takes the lock over, and the file
  // kept aside lets go only once the fresh one is held. An older version's lock file stays held.
  void moveTo(const std::string& path) { takeOver(*take(path, false)); }

  int descriptor() const { return fd; }

  // Holds `other`'s file from now on, and lets go of this one's (when `other` goes).
  void takeOver(Lock& other) {
    std::swap(fd, other.fd);
    std::swap(id, other.id);
    std::swap(identified, other.identified);
    std::swap(owned, other.owned);
  }

  // False once `path` no longer leads to the locked file: it was removed, or another file was
  // put in its place. True when that cannot be told.
  bool isNamedBy(const std::string& path) const {
    if (!identified) return true;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno != ENOENT && errno != ENOTDIR;
    return FileId::of(info) == id;
  }

  // True when a store, in this process or another, holds the file at `path`. One of this
  // process is known by the file's id, without opening it: closing a probe would drop that
  // store's SQLite locks (see above).
  static bool heldElsewhere(const std::string& path) {
    {
      const std::lock_guard guard(ownedFiles().mutex);
      if (const auto id = FileId::at(path); id && ownedFiles().ids.contains(*id)) return true;
    }
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) return false;
    bool held = false;
    while (::flock(probe, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      held = errno == EWOULDBLOCK;
      break;
    }
    ::close(probe);  // lets go of the probe's own lock, if it got one
    return held;
  }

 private:
  struct OwnedFiles {
    std::mutex mutex;
    std::set<FileId> ids;
  };
  static OwnedFiles& ownedFiles() {
    static OwnedFiles files;
    return files;
  }

  static StoreInUse inUse(const std::string& path) {
    return StoreInUse("wordslice is already running with the store " + path +
                      "; close that copy first.");
  }

  // True once locked; false on a file system without flock; throws StoreInUse when another
  // open file holds the lock.
  static bool flockOrFail(int fd, const std::string& path) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) throw inUse(path);
      return false;
    }
    return true;
  }

  Lock() = default;

  int fd = -1;
  int olderFd = -1;
  FileId id;
  bool identified = false;
  bool owned = false;
};

SqliteStore::OpenResult SqliteStore::open(const std::string& path,
                                          std::chrono::system_clock::time_point now,
                                          std::span<const StoreMigration> migrations,
                                          WhenForeign whenForeign) {
  if (path.empty()) throw StoreError("The store needs a file name");
  if (migrations.empty()) throw StoreError("The store of " + path + " has no schema");
  const int latest = static_cast<int>(migrations.size());
  const bool inMemory = path == ":memory:";
  const std::string wal = path + "-wal";
  const std::string shm = path + "-shm";
  std::unique_ptr<Lock> lock;
  if (!inMemory) {
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) createPrivateFolders(folder.string());
    lock = Lock::take(path);
    preparePrivateFile(path);
  }

  OpenResult result;
  MemoryStore::Values values;
  // A file this program cannot update: played in memory, never written to.
  auto playInMemory = [&](std::string notice, std::string screenNotice, std::string problem) {
    result.notice = std::move(notice);
    result.screenNotice = std::move(screenNotice);
    result.problem = std::move(problem);
    result.store.reset(new SqliteStore(path, std::move(lock), nullptr, std::move(values)));
    return std::move(result);
  };
  auto newerNotice = [&](int version, const std::string& detail) {
    std::string problem = "store version " + std::to_string(version) +
                          " is newer than this program's " + std::to_string(latest) +
                          "; the file is left untouched";
    if (!detail.empty()) problem += "; " + detail;
    return playInMemory("The saved progress in " + path +
                            " comes from a newer version of wordslice; you can play on, but "
                            "this version will not save anything to it.",
                        "Your saved progress comes from a newer version of wordslice: you can "
                        "play on, but this version will not save anything to it.",
                        std::move(problem));
  };

  if (!inMemory) {
    // Without a write-ahead log the header tells the version, and a newer file is then read
    // without SQLite ever opening it for writing.
    if (const auto version = headerVersion(path); version && *version > latest && !nonEmpty(wal)) {
      const std::string detail = readNewerFile(path, values);
      return newerNotice(*version, detail);
    }
  }

  const bool hadWal = exists(wal);
  const bool hadShm = exists(shm);
  Database db = connect(path);
  Verdict verdict = inspect(db.get(), path, latest, values);
  if (verdict.kind == Verdict::Kind::kNewer) {
    // The version came from the log: the file's values are read through it, and the
    // connection, which only read, closes without a checkpoint. What it made beside the file
    // goes again.
    const std::string detail = readNewerValues(db.get(), values);
    db.close();
    if (!inMemory) {
      if (!hadShm) ::unlink(shm.c_str());
      if (!hadWal && !nonEmpty(wal)) ::unlink(wal.c_str());
    }
    return newerNotice(verdict.version, detail);
  }
  if (verdict.kind == Verdict::Kind::kDamaged) {
    db.close();
    if (whenForeign == WhenForeign::kRefuse) {
      // Nothing was written: the connection only read, and made no -wal or -shm of a file
      // that is not in WAL mode. What it may have made beside the file goes again.
      if (!hadShm) ::unlink(shm.c_str());
      if (!hadWal && !nonEmpty(wal)) ::unlink(wal.c_str());
      throw StoreRefused(path + " is not a wordslice store and was left as it is (" +
                         verdict.problem + ").");
    }
    std::string aside;
    try {
      aside = moveAside(path, "damaged", now);
    } catch (const std::exception& error) {
      throw StoreError("The saved progress in " + path +
                       " could not be read and could not be moved aside: " + error.what());
    }
    result.notice = "The saved progress in " + path + " could not be read; it was kept as " +
                    aside + " and a fresh store was started.";
    result.screenNotice =
        "Your saved progress could not be read, so the game starts afresh; "
        "the old file is kept as " +
        std::filesystem::path(aside).filename().string() + ".";
    result.problem = std::move(verdict.problem);

    // The lock stayed with the file now kept aside.
    if (lock) lock->moveTo(path);
    preparePrivateFile(path);
    db = connect(path);
    verdict = inspect(db.get(), path, latest, values);
    if (verdict.kind != Verdict::Kind::kOurs || verdict.version != 0) {
      throw StoreError("Cannot start a fresh store in " + path +
                       ": the new file is not empty or cannot be read");
    }
  }

  if (!inMemory && sqlite3_db_readonly(db.get(), "main") == 1) {
    // SQLite itself will not write this file (its header asks for a newer file format, or
    // the file cannot be written at all): every commit would fail. Played in memory, as a
    // newer file is.
    db.close();
    if (!hadShm) ::unlink(shm.c_str());
    if (!hadWal && !nonEmpty(wal)) ::unlink(wal.c_str());
    return playInMemory("The saved progress in " + path +
                            " cannot be written by this version of wordslice; you can play on, "
                            "but nothing will be saved to it.",
                        "Your saved progress cannot be written by this version of wordslice: "
                        "you can play on, but nothing will be saved.",
                        "SQLite opens the file read-only");
  }
  if (!inMemory) makePrivate(path);
  if (verdict.version < latest) {
    try {
      migrate(db.get(), migrations);
    } catch (const SqlFailure& failure) {
      if (isEnvironmentFailure(failure)) {
        throw StoreError("Cannot update the store file " + path + ": " + failure.what());
      }
      // Rolled back: the file is as it was. Closing may checkpoint what the file's own log
      // already held; that is ours to do at a version this program knows.
      setCheckpointOnClose(db.get(), true);
      db.close();
      return playInMemory("The saved progress in " + path +
                              " could not be brought up to date; you can play on, but nothing "
                              "will be saved to it.",
                          "Your saved progress could not be brought up to date: you can play "
                          "on, but nothing will be saved.",
                          "the update from store version " + std::to_string(verdict.version) +
                              " to " + std::to_string(latest) + " failed at " + failure.what() +
                              "; the file is left at store version " +
                              std::to_string(verdict.version));
    }
    try {
      if (readValues(db.get(), values) > 0) {
        throw StoreError("The update of the store file " + path + " left a malformed value");
      }
    } catch (const SqlFailure& failure) {
      throw StoreError("Cannot read the updated store file " + path + ": " + failure.what());
    }
  }

  try {
    // WAL only after the update, so that an update that fails on a new file leaves it as empty
    // as it was.
    auto connection = Connection::start(std::move(db), path);
    result.store.reset(
        new SqliteStore(path, std::move(lock), std::move(connection), std::move(values)));
  } catch (const SqlFailure& failure) {
    throw StoreError("Cannot prepare the store file " + path + ": " + failure.what());
  }
  return result;
}

SqliteStore::SqliteStore(std::string path, std::unique_ptr<Lock> lock,
                         std::unique_ptr<Connection> connection, MemoryStore::Values values)
    : path_(std::move(path)),
      lock_(std::move(lock)),
      connection_(std::move(connection)),
      values_(std::move(values)) {}

sqlite3* SqliteStore::database() const {
  return connection_ != nullptr ? connection_->db.get() : nullptr;
}

SqliteStore::~SqliteStore() {
  try {
    commit();
  } catch (const StoreError& error) {
    std::cerr << error.what() << '\n';
  }
}

std::vector<std::string> SqliteStore::keysStartingWith(std::string_view prefix) const {
  return values_.keysStartingWith(prefix);
}

std::int32_t SqliteStore::getInt(std::string_view key) const {
  return values_.getInt(key);
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
  // An unchanged value costs one look-up: nothing is built, marked or counted.
  if (values_.changeInt(key, value)) mark(key);
}

std::string SqliteStore::getText(std::string_view key) const {
  return values_.getText(key);
}

void SqliteStore::setText(std::string_view key, std::string_view value) {
  if (values_.changeText(key, value)) mark(key);
}

void SqliteStore::deleteAll() {
  // Every key on disk is also in memory unless a delete-all is already pending, so an empty
  // memory copy means there is nothing left to delete.
  if (values_.values().empty()) return;
  values_.deleteAll();
  dirty_.clear();
  clearPending_ = true;
}

void SqliteStore::mark(std::string_view key) {
  // A key written again in the same frame is marked already, and costs no copy of its name.
  const auto at = dirty_.lower_bound(key);
  if (at == dirty_.end() || *at != key) dirty_.emplace_hint(at, key);
}

void SqliteStore::commit() {
  if (connection_ == nullptr) {
    // A store that does not save keeps its values in memory only.
    dirty_.clear();
    clearPending_ = false;
  }
  const bool partsChanged = std::any_of(parts_.begin(), parts_.end(),
                                        [](const CommitPart* p) { return p->hasChanges(); });
  if (!clearPending_ && dirty_.empty() && !partsChanged) return;
  if (lock_ && !lock_->isNamedBy(path_)) moveToNewFile();
  Connection& c = *connection_;
  try {
    c.begin.run();
    if (clearPending_) c.clear.run();
    for (const std::string& key : dirty_) {
      const MemoryStore::Value& value = *values_.find(key);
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
    for (CommitPart* part : parts_) part->writeChanges(c.db.get());
    c.commit.run();
  } catch (const std::runtime_error& failure) {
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
  for (CommitPart* part : parts_) part->changesCommitted();
}

void SqliteStore::moveToNewFile() {
  const auto now = std::chrono::system_clock::now();
  const std::string stamp = timeStamp(now);
  auto failure = [&](const std::string& why) {
    return StoreError("Cannot save progress to " + path_ +
                      ": the file was removed or replaced while the game ran, and " + why);
  };
  if (const auto folder = std::filesystem::path(path_).parent_path(); !folder.empty()) {
    try {
      createPrivateFolders(folder.string());
    } catch (const StoreError& error) {
      throw failure(std::string("its folder could not be made again: ") + error.what());
    }
  }

  // The copy: everything the file holds, the other owners' tables too, in a file of our own
  // beside the path, locked from the moment it exists.
  std::unique_ptr<Lock> fresh;
  std::string copy;
  constexpr int kMaxAttempts = 1000;
  for (int attempt = 1; attempt <= kMaxAttempts && !fresh; ++attempt) {
    copy = numberedName(path_ + ".saved-" + stamp, attempt);
    try {
      fresh = Lock::onNewFile(copy);
    } catch (const StoreError& error) {
      throw failure(std::string("a new file could not be made: ") + error.what());
    }
  }
  if (!fresh) throw failure("every name " + path_ + ".saved-" + stamp + "-N is taken");
  sqlite3* old = connection_->db.get();
  try {
    Statement into(old, "VACUUM INTO ?1");
    into.bindText(1, copy);
    into.run();
    if (::fsync(fresh->descriptor()) != 0) throw SqlFailure(SQLITE_IOERR, errnoText(errno));
  } catch (const SqlFailure& error) {
    ::unlink(copy.c_str());
    throw failure(std::string("a new file could not be written: ") + error.what());
  }
  // The file, wherever it went, gets its log's last frames and is complete without it.
  sqlite3_exec(old, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  setCheckpointOnClose(old, false);  // closing must not remove by name what is no longer ours

  // The copy takes the path, and a file that took it is kept aside as it is; one that another
  // copy of the game holds is left alone, with whatever it uses beside it, and the copy keeps
  // its own name. Otherwise the old file's log and index are not to be found beside the path
  // any more, so that nothing opened there replays them.
  std::string target = path_;
  std::string sentence;
  if (exists(path_) && Lock::heldElsewhere(path_)) {
    target = copy;
    sentence = "The store file " + path_ +
               " was replaced while the game ran by one that another copy of wordslice is "
               "using; your progress is saved in " +
               copy + " instead.";
  } else {
    removeIfStill(path_ + "-wal", connection_->wal);
    removeIfStill(path_ + "-shm", connection_->shm);
    if (!exists(path_)) {
      sentence = "The store file " + path_ +
                 " was removed while the game ran; your progress was saved to a new one there.";
    } else {
      try {
        const std::string aside = moveAside(path_, "replaced", now);
        sentence = "The store file " + path_ +
                   " was replaced while the game ran; your progress was saved there again, and "
                   "the file that replaced it was kept as " +
                   aside + ".";
      } catch (const std::exception&) {
        target = copy;
      }
    }
  }
  if (target == path_ && !renameNoReplaceOrFalse(copy, path_)) target = copy;
  if (target == copy && sentence.find(copy) == std::string::npos) {
    sentence = "The store file " + path_ +
               " was removed or replaced while the game ran; your progress is saved in " + copy +
               " instead.";
  }

  std::unique_ptr<Connection> connection;
  try {
    connection = Connection::start(connect(target), target);
  } catch (const std::exception& error) {
    // The copy stays where it is, as complete as the file was; the next commit tries again.
    throw failure(std::string("the new file ") + target + " could not be opened: " + error.what());
  }
  for (CommitPart* part : parts_) part->connectionReplaced();
  connection_ = std::move(connection);
  lock_->takeOver(*fresh);
  fresh.reset();  // lets go of the old file
  path_ = target;
  if (noticeHandler_) {
    noticeHandler_(sentence);
  } else {
    std::cerr << "wordslice: " << sentence << '\n';
  }
}

void SqliteStore::addCommitPart(CommitPart& part) {
  if (connection_ != nullptr) parts_.push_back(&part);
}

void SqliteStore::removeCommitPart(CommitPart& part) {
  parts_.erase(std::remove(parts_.begin(), parts_.end(), &part), parts_.end());
}

}  // namespace engine
