/*
 * Keeps named values and a queue of reports in two tables of the store's file, saved as part of
 * the store's own commit. The constructor restores both tables into the base class and registers
 * with the store, whose commit() then calls writeChanges() when there are changes.
 */
#include "engine/store/sqlite_online_records.h"

#include "engine/store/sqlite_query.h"

namespace engine {

namespace {

constexpr const char* kOwner = "The online game services' records";

}  // namespace

SqliteOnlineRecords::SqliteOnlineRecords(SqliteStore& store) : store_(store) {
  sqlite3* db = store.database();
  SqliteQuery values(db, "SELECT name, value FROM online_values", kOwner);
  while (values.row()) restoreValue(values.columnText(0), values.columnText(1));
  SqliteQuery reports(
      db,
      "SELECT seq, id, server, public_key, path, body, queued_at FROM online_reports ORDER BY seq",
      kOwner);
  while (reports.row())
    restoreReport({reports.columnNumber(0), reports.columnText(1), reports.columnText(2),
                   reports.columnText(3), reports.columnText(4), reports.columnText(5),
                   reports.columnNumber(6)});
  // Registering comes last: if a read above throws, the destructor never runs, and the store would
  // be left with a pointer to a dead object.
  store_.addCommitPart(*this);
}

SqliteOnlineRecords::~SqliteOnlineRecords() {
  store_.removeCommitPart(*this);
}

// Runs between the store's BEGIN and COMMIT, so nothing here may start or end a transaction. It
// uses the `db` passed in, since commit() may just have replaced the connection.
void SqliteOnlineRecords::writeChanges(sqlite3* db) {
  const Changes& c = changes();
  for (const std::string& name : c.values) {
    if (const auto text = value(name)) {
      SqliteQuery set(db,
                      "INSERT INTO online_values(name, value) VALUES (?1, ?2) "
                      "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
                      kOwner);
      set.text(1, name);
      set.text(2, *text);
      set.run();
    } else {
      SqliteQuery erase(db, "DELETE FROM online_values WHERE name = ?1", kOwner);
      erase.text(1, name);
      erase.run();
    }
  }
  for (const Report& r : c.added) {
    SqliteQuery add(
        db,
        "INSERT INTO online_reports(seq, id, server, public_key, path, body, queued_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        kOwner);
    add.number(1, r.seq);
    add.text(2, r.id);
    add.text(3, r.server);
    add.text(4, r.publicKey);
    add.text(5, r.path);
    add.text(6, r.body);
    add.number(7, r.queuedAt);
    add.run();
  }
  // Removals follow additions, so a report in both lists is inserted and then deleted, leaving no
  // row.
  for (const std::string& id : c.removed) {
    SqliteQuery erase(db, "DELETE FROM online_reports WHERE id = ?1", kOwner);
    erase.text(1, id);
    erase.run();
  }
}

std::unique_ptr<OnlineRecords> onlineRecordsOn(SqliteStore* store) {
  if (store == nullptr || store->database() == nullptr) return std::make_unique<OnlineRecords>();
  return std::make_unique<SqliteOnlineRecords>(*store);
}

}  // namespace engine
