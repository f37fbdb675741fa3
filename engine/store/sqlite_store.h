#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/migrations.h"
#include "engine/store/store.h"

struct sqlite3;

namespace engine {

// The store kept in an SQLite file. Every value is read into memory when the store opens, into
// a MemoryStore that holds them from then on, so reads never touch the disk. A write changes
// that memory copy and marks its key, and commit() writes the marked keys (and a pending
// delete-all) in one transaction. A crash therefore loses at most the frame in progress, never
// half of one. A write that leaves a key's type and value as they were changes nothing in the
// memory copy, so it marks nothing and moves no revision, and a commit with nothing marked does
// no SQL at all. Beside that memory copy the store keeps only what the file needs: the marks,
// a pending delete-all, the commit, the lock, and the move to a new file when the old one
// vanishes (see commit()).
//
// The file's schema grows by numbered steps (see migrations.h): open() runs the steps a file
// has not had yet in one transaction, so a new file gets them all and an older one is updated
// in place. Tables that are not the store's own are left alone.
//
// What open() finds at the path:
// - our store (store version this program knows, `kv` with the store's columns, every row one
//   typed value): it is updated if needed and used;
// - a file of a newer version: it is never written to (not even a checkpoint or a leftover
//   -wal/-shm beside it); its values are read into memory, the game plays on with them, nothing
//   is ever saved, and OpenResult::notice says so. savesProgress() is false;
// - a file whose update fails (a step's SQL is refused): the same, left at its old version;
// - a file that is not a database, is damaged (the full integrity check, which also sees rows
//   out of their key's order, finds fault), or whose `kv` cannot be read as ours: it is never
//   written to either; with WhenForeign::kKeepAside (the player's own file at its usual place)
//   open() renames it to "<path>.damaged-YYYYMMDD-HHMMSS" (with "-2", "-3", ... if that name is
//   taken), starts a fresh store at the path and says so in OpenResult::notice; with
//   WhenForeign::kRefuse (a file the player named) it throws StoreRefused and the file keeps
//   its name, mode and bytes.
// An existing file is made the player's alone (mode 0600) only once it has been judged ours.
//
// One process at a time owns a store file: open() takes an advisory lock (flock) on the store
// file itself before it reads anything, and the store holds it until it is destroyed. The lock
// goes with the file, not its name, so a hard link, a symbolic link or another spelling of the
// path meets it too; a second open while the first store lives, in this process or another,
// throws StoreInUse. The kernel lets go of it when the owner dies, however it dies. SQLite's
// own locks are POSIX record locks, which flock does not touch. No lock file is made; a
// "<path>.lock" left by an older version is locked as well while it is there, so that an older
// copy still running keeps its file.
// The path ":memory:" gives a store that is never written to disk, and takes no lock.
class SqliteStore final : public Store {
 public:
  struct OpenResult {
    std::unique_ptr<SqliteStore> store;
    // One sentence for the player when the file was moved aside or will not be saved to,
    // otherwise unset.
    std::optional<std::string> notice;
    // The same for the screen, in plain words: the files by their names, not their paths.
    std::optional<std::string> screenNotice;
    // What was wrong with that file, for the debug log; empty when there is no notice.
    std::string problem;
  };

  // Creates the file's folder (mode 0700) and the file itself (mode 0600) when missing. `now`
  // only stamps the name of a file moved aside; `migrations` is the file's schema, the game's
  // own list unless a test brings another. Throws StoreError, naming the file and the reason,
  // when the folder cannot be created or the file cannot be opened, read or updated at all
  // (for example because it is locked by another program or the disk is full); the file is
  // left as it was then.
  enum class WhenForeign { kKeepAside, kRefuse };
  static OpenResult open(
      const std::string& path,
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
      std::span<const StoreMigration> migrations = storeMigrations(),
      WhenForeign whenForeign = WhenForeign::kKeepAside);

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
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override;
  const StoreValues& allValues() const override { return values_.values(); }

  // All or none. On failure (disk full, file locked by another program) nothing of this
  // frame reaches the file, the changes stay pending for the next commit, and StoreError is
  // thrown naming the file and the reason. Does nothing when the store does not save.
  //
  // A commit first makes sure the path still leads to the file the store opened. When the file
  // was removed, or another was put in its place (a backup restored over it), nothing is
  // written to whatever is there now: everything the old file holds is copied to a new file of
  // the store's own, the file that took the path, if any, is moved aside untouched as
  // "<path>.replaced-YYYYMMDD-HHMMSS", and the copy takes the path; the commit then goes there,
  // and the notice handler is told in one sentence. A file at the path that another copy of the
  // game holds is left alone, and the copy ("<path>.saved-YYYYMMDD-HHMMSS") keeps its own name,
  // which path() then gives. database() changes with it.
  void commit() override;
  // Where the sentences for the player go (the game's log); stderr until one is set.
  void setNoticeHandler(std::function<void(const std::string&)> handler) {
    noticeHandler_ = std::move(handler);
  }
  // Counted by the memory copy, so it moves with the writes, not with the commits.
  std::uint64_t revision(std::string_view prefix) const override {
    return values_.revision(prefix);
  }

  const std::string& path() const { return path_; }
  // False when the file is left untouched (newer version, failed update): the values then last
  // only as long as the store.
  bool savesProgress() const { return connection_ != nullptr; }
  // The file's connection, for the tables that other owners keep in the same file (see
  // migrations.h); null when the store does not save, and their records then last only in
  // memory too. It lives as long as the store. Use it on the main thread only, between
  // commits, one statement at a time in SQLite's own transactions: never leave a transaction
  // open, since the store's end-of-frame commit begins its own.
  sqlite3* database() const;

  // Rows another owner keeps in this file and writes in the store's own commit, so that they
  // last exactly when the frame's values do (the online services' queue of reports, the run
  // being played).
  class CommitPart {
   public:
    virtual ~CommitPart() = default;
    // Changes that need a commit of their own. A part whose changes only matter beside the
    // values (the run being played) says false and still writes them in every commit.
    virtual bool hasChanges() const = 0;
    // Inside every commit's transaction, on database(), whatever made the commit happen;
    // throws (StoreError, or any std::runtime_error) to undo the whole commit, which then
    // stays pending.
    virtual void writeChanges(sqlite3* db) = 0;
    // Once the transaction that wrote them has committed.
    virtual void changesCommitted() = 0;
    // The store is about to close its connection for another one, on a new file that holds
    // every row the old one did (see commit()): statements prepared on database() must go.
    virtual void connectionReplaced() {}
  };
  // The part is written with every commit from now on, until removed; it must be removed
  // before it goes. Only a store that saves takes parts.
  void addCommitPart(CommitPart& part);
  void removeCommitPart(CommitPart& part);

 private:
  struct Connection;
  struct Lock;

  // A null connection makes a store that never saves.
  SqliteStore(std::string path, std::unique_ptr<Lock> lock, std::unique_ptr<Connection> connection,
              MemoryStore::Values values);
  void mark(std::string_view key);
  void moveToNewFile();

  std::string path_;
  // Declared before the connection, so that the file is closed before the lock goes.
  std::unique_ptr<Lock> lock_;
  std::unique_ptr<Connection> connection_;
  // Every value: what the file held at open, and every write since.
  MemoryStore values_;
  // Keys whose value changed since the last commit; each holds a value in values_ (a
  // delete-all empties both and sets clearPending_ instead).
  std::set<std::string, std::less<>> dirty_;
  bool clearPending_ = false;
  std::vector<CommitPart*> parts_;
  std::function<void(const std::string&)> noticeHandler_;
};

}  // namespace engine
