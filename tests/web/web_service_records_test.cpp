// The game services' records in the browser: what survives a reload, and what happens to a
// saved text that cannot be read, one from a newer version, and storage that refuses.
#include "web/web_service_records.h"

#include <gtest/gtest.h>

#include "engine/store/data_dir.h"
#include "tests/web/fake_storage.h"

namespace web {
namespace {

using Score = engine::ServiceRecords::Score;

TEST(WebServiceRecords, BestScoresAndUnlocksSurviveAReload) {
  // The storage outlives the inner block, so the second WebServiceRecords can know only what the
  // first one wrote into it.
  testing_support::FakeStorage storage;
  {
    WebServiceRecords records(storage);
    EXPECT_TRUE(records.savesToFile());
    records.reportScore("board", "ana", 50, 100);
    records.reportScore("board", "bo", 70, 200);
    records.reportScore("board", "ana", 40, 300);  // not her best: nothing changes
    records.unlock("first", "ana", 150);
  }
  EXPECT_EQ(storage.writes, 3) << "each change is written at once, the unkept score not";
  WebServiceRecords again(storage);
  // The list runs from the highest score down, not in the order reported: bo's 70 comes before
  // ana's 50, and ana's entry keeps time 100 because her later 40 replaced nothing.
  EXPECT_EQ(again.scores("board"), (std::vector<Score>{{"bo", 70, 200}, {"ana", 50, 100}}));
  EXPECT_EQ(again.unlockedAt("first", "ana"), 150);
  EXPECT_FALSE(again.unlockedAt("first", "bo"));
}

TEST(WebServiceRecords, ATextThatCannotBeReadIsKeptAsideAndTheyStartEmpty) {
  // Three depths of damage: no JSON at all, JSON that is not an object, and a version 1 object
  // whose scores are a number instead of a list.
  for (const char* text : {"not json", "[]", R"({"version": 1, "scores": 3, "unlocked": []})"}) {
    SCOPED_TRACE(text);
    testing_support::FakeStorage storage;
    storage.saved = text;
    WebServiceRecords records(storage);
    EXPECT_EQ(storage.keptAside, text);
    EXPECT_TRUE(records.scores("board").empty());
    records.reportScore("board", "ana", 5, 1);
    EXPECT_NE(storage.saved, text) << "kept aside, so it may be written over";
  }
}

TEST(WebServiceRecords, ANewerTextOrOneThatCannotBeKeptAsideIsNeverWrittenOver) {
  struct Case {
    const char* text;
    bool refuse;  // keeping aside fails too
  } cases[] = {
      {R"({"version": 9, "scores": [{"leaderboard": "board", "player": "ana", "score": 8,
           "at": 1}], "unlocked": []})",
       false},
      {"not json", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing_support::FakeStorage storage;
    storage.saved = c.text;
    storage.refuse = c.refuse;
    WebServiceRecords records(storage);
    EXPECT_FALSE(records.savesToFile());
    // Storage accepts writes again from here, so the zero writes below come from what was decided
    // at construction and not from a refusal at the time of the report.
    storage.refuse = false;
    EXPECT_TRUE(records.reportScore("board", "ana", 20, 2)) << "kept for this visit";
    EXPECT_EQ(records.scores("board").front().score, 20);
    EXPECT_EQ(storage.saved, c.text);
    EXPECT_EQ(storage.writes, 0);
  }
}

TEST(WebServiceRecords, StorageThatRefusesIsAStoreErrorAndTheRecordStaysInMemory) {
  testing_support::FakeStorage storage;
  WebServiceRecords records(storage);
  storage.refuse = true;
  // The change is made in memory before the write is tried, so the caller gets the exception and
  // the unlock still stands.
  EXPECT_THROW(records.unlock("first", "ana", 5), engine::StoreError);
  EXPECT_EQ(records.unlockedAt("first", "ana"), 5);
}

}  // namespace
}  // namespace web
