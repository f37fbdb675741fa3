/*
 * Loads the online records from the store's database at construction, then takes part in the
 * store's commits to write later changes. The base class gathers changes in memory; a commit asks
 * for them, writes them here, and marks them saved only once it has succeeded. Prepared statements
 * are kept between commits and dropped when the connection changes.
 */
#include "engine/platform/sqlite_online_records.h"

#include "engine/store/sqlite_query.h"

namespace engine {

namespace {

constexpr const char* kOwner = "The online game services' records";

}  // namespace

SqliteOnlineRecords::SqliteOnlineRecords(SqliteStore& store) : store_(store) {
  sqlite3* db = store.database();
  SqliteQuery values(db, "SELECT name, value FROM online_values", kOwner);
  while (values.row()) restoreValue(values.columnText(0), values.columnText(1));
  // Reading by seq restores the reports in the order of their numbers, and the columns must stay
  // in the order in which the fields are filled below.
  SqliteQuery reports(
      db,
      "SELECT seq, id, server, public_key, path, body, queued_at FROM online_reports ORDER BY seq",
      kOwner);
  while (reports.row())
    restoreReport({reports.columnNumber(0), reports.columnText(1), reports.columnText(2),
                   reports.columnText(3), reports.columnText(4), reports.columnText(5),
                   reports.columnNumber(6)});
  // Joins the commits last: if a read above throws, the destructor will not run, and the store
  // must not be left holding a pointer to a half-built object.
  store_.addCommitPart(*this);
}

SqliteOnlineRecords::~SqliteOnlineRecords() {
  store_.removeCommitPart(*this);
}

// The four statements a commit may need, prepared once: a report is queued in most frames
// that make a new word, so preparing them each time would cost those frames more than the rows.
struct SqliteOnlineRecords::Statements {
  explicit Statements(sqlite3* db)
      : set(db,
            "INSERT INTO online_values(name, value) VALUES (?1, ?2) "
            "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
            kOwner),
        erase(db, "DELETE FROM online_values WHERE name = ?1", kOwner),
        add(db,
            "INSERT INTO online_reports(seq, id, server, public_key, path, body, queued_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            kOwner),
        remove(db, "DELETE FROM online_reports WHERE id = ?1", kOwner) {}
  // Members are initialised in this order, which the constructor's list follows.
  SqliteQuery set, erase, add, remove;
};

// Leaves the pending changes as they are, since the commit can still fail after this;
// changesCommitted() clears them.
void SqliteOnlineRecords::writeChanges(sqlite3* db) {
  if (!hasChanges()) return;
  if (!statements_) statements_ = std::make_unique<Statements>(db);
  Statements& q = *statements_;
  const Changes& c = changes();
  for (const std::string& name : c.values) {
    // The change list holds names only, so the current value is looked up now; a name without one
    // has its row deleted.
    if (const auto text = value(name)) {
      q.set.text(1, name);
      q.set.text(2, *text);
      q.set.run();
    } else {
      q.erase.text(1, name);
      q.erase.run();
    }
  }
  for (const Report& r : c.added) {
    q.add.number(1, r.seq);
    q.add.text(2, r.id);
    q.add.text(3, r.server);
    q.add.text(4, r.publicKey);
    q.add.text(5, r.path);
    q.add.text(6, r.body);
    q.add.number(7, r.queuedAt);
    q.add.run();
  }
  // Removals follow additions, so an id found in both lists ends up without a row.
  for (const std::string& id : c.removed) {
    q.remove.text(1, id);
    q.remove.run();
  }
}

// Prepared statements belong to the connection that made them. Dropping them lets the next
// writeChanges() prepare them again on the new one.
void SqliteOnlineRecords::connectionReplaced() {
  statements_.reset();
}

// The constructor needs an open database, so this check must come first.
std::unique_ptr<OnlineRecords> onlineRecordsOn(SqliteStore* store) {
  if (store == nullptr || store->database() == nullptr) return std::make_unique<OnlineRecords>();
  return std::make_unique<SqliteOnlineRecords>(*store);
}

}  // namespace engine
