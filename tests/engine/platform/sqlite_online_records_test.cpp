#include "engine/platform/sqlite_online_records.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "engine/platform/sqlite_service_records.h"
#include "tests/app/temp_folder.h"

namespace engine {
namespace {

// What another process reading the file sees: the queued ids in order, the values' count.
std::string peek(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string out;
  sqlite3_exec(
      db, sql,
      [](void* into, int columns, char** values, char**) {
        auto& text = *static_cast<std::string*>(into);
        for (int i = 0; i < columns; ++i) text += std::string(values[i] ? values[i] : "-") + ";";
        return 0;
      },
      &out, nullptr);
  sqlite3_close(db);
  return out;
}

void refuse(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

OnlineRecords::Report report(const char* id) {
  return {0,
          id,
          "http://127.0.0.1:8750",
          "KEY=",
          "/v1/leaderboards/b/scores",
          std::string(R"({"score":1,"report":")") + id + "\"}",
          1767000000};
}

TEST(SqliteOnlineRecords, AReportLastsExactlyWhenTheFrameThatMadeItDoes) {
  const app_tests::TempFolder folder;
  const std::string path = (folder.path / "store.db").string();
  {
    auto store = std::move(SqliteStore::open(path).store);
    SqliteOnlineRecords records(*store);
    store->setInt("BestScore", 40);
    records.enqueue(report("r1"));
    records.setValue("device seed", "SEED");
    EXPECT_EQ(peek(path, "SELECT id FROM online_reports"), "");  // nothing before the commit

    // A commit that fails lands neither the frame's values nor its report, and both wait.
    refuse(
        path,
        "CREATE TRIGGER no BEFORE INSERT ON online_reports BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_THROW(store->commit(), StoreError);
    EXPECT_EQ(peek(path, "SELECT count(*) FROM kv"), "0;");
    EXPECT_EQ(peek(path, "SELECT count(*) FROM online_values"), "0;");
    refuse(path, "DROP TRIGGER no");
    store->commit();
    EXPECT_EQ(peek(path, "SELECT int_value FROM kv WHERE key = 'BestScore'"), "40;");
    EXPECT_EQ(peek(path, "SELECT seq, id FROM online_reports"), "1;r1;");

    // Queued and answered within one frame: the file never hears of it.
    records.enqueue(report("r2"));
    records.remove("r2");
    records.enqueue(report("r3"));
    records.remove("r1");
    store->commit();
    EXPECT_EQ(peek(path, "SELECT seq, id FROM online_reports"), "3;r3;");
    // A full reset of the game's values leaves the services' records alone.
    store->deleteAll();
    store->commit();
  }
  auto store = std::move(SqliteStore::open(path).store);
  SqliteOnlineRecords again(*store);
  ASSERT_EQ(again.queued().size(), 1u);
  EXPECT_EQ(again.queued()[0], (OnlineRecords::Report{3, "r3", "http://127.0.0.1:8750",
                                                      "KEY=", "/v1/leaderboards/b/scores",
                                                      R"({"score":1,"report":"r3"})", 1767000000}));
  EXPECT_EQ(again.value("device seed"), "SEED");
  EXPECT_EQ(again.enqueue(report("r4")).seq, 4);  // numbering goes on after the kept ones
}

// The store file removed under a running game: the queue, the values and the local boards all
// reach the new file, and the records go on writing there.
TEST(SqliteOnlineRecords, TheRecordsFollowTheStoreToANewFile) {
  const app_tests::TempFolder folder;
  const std::string path = (folder.path / "store.db").string();
  {
    auto store = std::move(SqliteStore::open(path).store);
    store->setNoticeHandler([](const std::string&) {});
    SqliteOnlineRecords records(*store);
    SqliteServiceRecords boards(*store);
    records.enqueue(report("r1"));
    records.setValue("device seed", "SEED");
    boards.reportScore("b", "ana", 30, 1767000000);
    store->commit();

    std::filesystem::remove(path);
    records.enqueue(report("r2"));
    store->commit();
    EXPECT_EQ(peek(path, "SELECT id FROM online_reports ORDER BY seq"), "r1;r2;");
    records.remove("r1");
    records.enqueue(report("r3"));
    boards.reportScore("b", "ana", 50, 1767000100);
    store->commit();
  }
  auto store = std::move(SqliteStore::open(path).store);
  SqliteOnlineRecords again(*store);
  ASSERT_EQ(again.queued().size(), 2u);
  EXPECT_EQ(again.queued()[0].id, "r2");
  EXPECT_EQ(again.queued()[1].id, "r3");
  EXPECT_EQ(again.value("device seed"), "SEED");
  const SqliteServiceRecords boards(*store);
  ASSERT_EQ(boards.scores("b").size(), 1u);
  EXPECT_EQ(boards.scores("b")[0].score, 50);
}

TEST(OnlineRecords, TheWholeGoesToOneJsonTextAndBack) {
  OnlineRecords records;
  records.setValue("device seed", "SEED");
  records.enqueue(report("a"));
  records.enqueue(report("b"));
  records.eraseValue("nothing");

  OnlineRecords restored;
  ASSERT_TRUE(restored.restoreJson(records.toJson()));
  EXPECT_EQ(restored.queued(), records.queued());
  EXPECT_EQ(restored.value("device seed"), "SEED");
  EXPECT_FALSE(restored.hasChanges());  // what was read back is not news to the store

  for (const char* damaged : {"", "[]", "{\"reports\": [{\"seq\": 1}]}", "{\"values\": 3}"}) {
    OnlineRecords empty;
    EXPECT_FALSE(empty.restoreJson(damaged)) << damaged;
    EXPECT_TRUE(empty.queued().empty()) << damaged;
  }
}

}  // namespace
}  // namespace engine
