#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/store/data_dir.h"
#include "engine/store/store.h"

namespace engine {

// The store kept in an SQLite file. Every value is read into memory when the store opens, so
// reads never touch the disk; writes change the memory copy and mark their key, and commit()
// writes the marked keys (and a pending delete-all) in one transaction. A crash therefore
// loses at most the frame in progress, never half of one. A write that leaves a key's type and
// value as they were marks nothing, and a commit with nothing marked does no SQL at all.
//
// A file at the path that cannot be read as our store (not a database, damaged, written by a
// newer version, or holding something else) is never written to: open() renames it to
// "<path>.damaged-YYYYMMDD-HHMMSS" (with "-2", "-3", ... if that name is taken), starts a fresh
// store at the path and says so in OpenResult::notice. The path ":memory:" gives a store that
// is never written to disk.
class SqliteStore final : public Store {
 public:
  struct OpenResult {
    std::unique_ptr<SqliteStore> store;
    // One sentence for the player when an unreadable file was moved aside, otherwise unset.
    std::optional<std::string> notice;
    // What was wrong with that file, for the debug log; empty when nothing was moved aside.
    std::string problem;
  };

  // Creates the file's folder (mode 0700) and the file itself (mode 0600) when missing. `now`
  // only stamps the name of a file moved aside. Throws StoreError, naming the file and the
  // reason, when the folder cannot be created or the file cannot be opened or read at all
  // (for example because it is locked by another program); nothing is moved aside then.
  static OpenResult open(const std::string& path, std::chrono::system_clock::time_point now =
                                                      std::chrono::system_clock::now());

  // Commits what is still pending; a failure is reported on stderr, since nobody is left to
  // catch it. Call commit() first to handle it yourself.
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  std::string getText(std::string_view key) const override;
  void setText(std::string_view key, std::string_view value) override;
  void deleteAll() override;

  // All or none. On failure (disk full, file locked by another program) nothing of this
  // frame reaches the file, the changes stay pending for the next commit, and StoreError is
  // thrown naming the file and the reason.
  void commit() override;

  const std::string& path() const { return path_; }

 private:
  using Value = std::variant<std::int32_t, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;
  struct Connection;

  SqliteStore(std::string path, std::unique_ptr<Connection> connection, Values values);
  void write(std::string_view key, Value value);

  std::string path_;
  std::unique_ptr<Connection> connection_;
  Values values_;
  // Keys written since the last commit; each is present in values_ (a delete-all empties both
  // and sets clearPending_ instead).
  std::set<std::string, std::less<>> dirty_;
  bool clearPending_ = false;
};

}  // namespace engine
