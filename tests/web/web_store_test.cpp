// The browser's store, over a storage area kept in a string: what is written and when, what
// survives a reload, and what happens to storage that refuses or to a saved text that is not a
// store; and the online game services' records it saves in the same text.
#include "web/web_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/web/fake_storage.h"
#include "web/web_app.h"

namespace web {
namespace {

using FakeStorage = testing_support::FakeStorage;
using Report = engine::OnlineRecords::Report;

// Only the id and the score differ between reports: ("r-1", 40) gives the body
// {"score":40,"report":"r-1"}. The queue position, seq, is not set here; enqueue returns the
// report that carries it.
Report scoreReport(const char* id, int score) {
  Report r;
  r.id = id;
  r.server = "http://127.0.0.1:8750";
  r.publicKey = "a2V5";
  r.path = "/v1/leaderboards/board/scores";
  r.body = R"({"score":)" + std::to_string(score) + R"(,"report":")" + id + R"("})";
  r.queuedAt = 1766700000;
  return r;
}

// The reports of the saved text's online section, by id, in their order.
std::vector<std::string> savedReportIds(const FakeStorage& storage) {
  std::vector<std::string> ids;
  // Nothing saved yet gives an empty list, but a saved text without an online section makes at()
  // throw, so a missing section cannot pass for an empty queue.
  if (!storage.saved) return ids;
  const nlohmann::json doc = nlohmann::json::parse(*storage.saved);
  for (const auto& r : doc.at("online").at("reports")) ids.push_back(r.at("id"));
  return ids;
}

TEST(WebStore, ValuesSurviveAReloadWithTheirTypes) {
  FakeStorage storage;
  {
    WebStore store(storage);
    store.setInt("Coins", 17);
    // The lowest 32-bit integer, and below it quotes and a two-byte UTF-8 character, are the
    // values most easily spoiled on the way through JSON text.
    store.setInt("low", std::numeric_limits<std::int32_t>::min());
    store.setText("Wordz0", "sand, \"quoted\" \xC3\xA9");
    store.setText("empty", "");
    store.commit();
  }
  WebStore again(storage);
  EXPECT_EQ(again.getInt("Coins"), 17);
  EXPECT_EQ(again.getInt("low"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(again.getText("Wordz0"), "sand, \"quoted\" \xC3\xA9");
  // A key holds one type: reading the other gives the default.
  EXPECT_EQ(again.getText("Coins"), "");
  // The type check holds in both directions: an integer key reads as empty text, and a text key
  // reads as 0 without being parsed.
  EXPECT_EQ(again.getInt("Wordz0"), 0);
  EXPECT_EQ(again.getInt("absent"), 0);
  EXPECT_FALSE(again.takeNotice());
}

TEST(WebStore, WritesOnlyAtCommitAndOnlyWhatChanged) {
  FakeStorage storage;
  WebStore store(storage);
  store.setInt("Coins", 10);
  EXPECT_EQ(storage.writes, 0) << "nothing is written before the frame's commit";
  store.commit();
  EXPECT_EQ(storage.writes, 1);
  // Nothing was set since the last commit, so this one must leave the count at 1, as must the
  // next, where a set repeats the value already held.
  store.commit();
  store.setInt("Coins", 10);  // the same value again
  store.commit();
  EXPECT_EQ(storage.writes, 1) << "a frame without changes writes nothing";
  store.setInt("Coins", 11);
  store.setText("Wordz0", "sand");
  store.commit();
  EXPECT_EQ(storage.writes, 2) << "a frame's changes go out in one write";
  store.setText("Coins", "eleven");  // a change of type is a change
  store.commit();
  EXPECT_EQ(storage.writes, 3);
  store.deleteAll();
  store.commit();
  EXPECT_EQ(storage.writes, 4);
  // A second store built on the same storage sees only the saved text, so the empty answer shows
  // that the deletion was written and not just applied in memory.
  EXPECT_EQ(WebStore(storage).getText("Wordz0"), "");
}

TEST(WebStore, RefusedStorageIsSaidOnceAndPlayGoesOnInMemory) {
  FakeStorage storage;
  WebStore store(storage);
  // The refusal starts after construction, so the store begins as a saving one and first learns of
  // the trouble in commit, which reports it through the notice instead of throwing.
  storage.refuse = true;
  store.setInt("Coins", 3);
  store.commit();
  EXPECT_FALSE(store.saving());
  const std::optional<std::string> notice = store.takeNotice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("nothing more is saved"), std::string::npos) << *notice;
  EXPECT_FALSE(store.takeNotice()) << "said once";
  store.setInt("Coins", 4);
  // The storage would accept a write again, yet the store does not retry: one refusal ends saving
  // for the rest of its life. FakeStorage counts accepted writes only, so the count would rise to
  // 1 if it did.
  storage.refuse = false;
  store.commit();
  EXPECT_EQ(storage.writes, 0) << "no more writes once the storage refused";
  EXPECT_EQ(store.getInt("Coins"), 4);
  EXPECT_FALSE(store.takeNotice());
}

TEST(WebStore, ASavedTextThatIsNoStore) {
  struct Case {
    const char* name;
    const char* saved;
  };
  // A readable store needs an object with both a version and values; each case lacks one of these
  // conditions.
  for (const Case& c :
       {Case{"not JSON", "{\"version\": 1, \"val"}, Case{"not an object", "[1, 2]"},
        Case{"no values", "{\"version\": 1}"}, Case{"no version", "{\"values\": {}}"}}) {
    SCOPED_TRACE(c.name);
    FakeStorage storage;
    storage.saved = c.saved;
    WebStore store(storage);
    EXPECT_EQ(storage.keptAside, std::optional<std::string>(c.saved)) << "kept aside, not lost";
    EXPECT_TRUE(store.takeNotice());
    // Saving goes on although a notice was raised, because the unreadable text now has a copy of
    // its own and the saved one may be replaced.
    EXPECT_TRUE(store.saving());
    store.setInt("Coins", 10);
    store.commit();
    EXPECT_EQ(WebStore(storage).getInt("Coins"), 10) << "a new game is saved";
  }
}

TEST(WebStore, ASavedTextThatCannotBeKeptAsideIsNeverWrittenOver) {
  FakeStorage storage;
  storage.saved = "garbage";
  // Set before the store is built, so keepAside fails during loading; read still works in
  // FakeStorage, so the store does see the text.
  storage.refuse = true;
  WebStore store(storage);
  EXPECT_FALSE(store.saving());
  EXPECT_TRUE(store.takeNotice());
  // With writes possible again, only the store's own decision protects the text from the commit
  // below.
  storage.refuse = false;
  store.setInt("Coins", 1);
  store.commit();
  EXPECT_EQ(storage.saved, std::optional<std::string>("garbage"));
}

TEST(WebStore, ANewerVersionIsReadButNeverWritten) {
  // 2^64-1 is a version far ahead, not -1 read through a signed number.
  for (const char* version : {"99", "9223372036854775808", "18446744073709551615"}) {
    FakeStorage storage;
    // The list under "future" fits neither of the store's types; it must not keep Coins beside it
    // from being read.
    storage.saved =
        std::string(R"({"version": )") + version + R"(, "values": {"Coins": 25, "future": [1]}})";
    WebStore store(storage);
    EXPECT_EQ(store.getInt("Coins"), 25) << version;
    EXPECT_FALSE(store.saving()) << version;
    EXPECT_TRUE(store.takeNotice()) << version;
    store.setInt("Coins", 26);
    store.commit();
    EXPECT_EQ(storage.writes, 0) << version;
    EXPECT_EQ(store.getInt("Coins"), 26) << "play goes on in memory";
  }
}

TEST(WebStore, ValuesOutsideTheTypesAreLeftOut) {
  FakeStorage storage;
  // 4294967296 is 2^32, beyond a 32-bit integer, 1.5 is not whole, and a list is neither integer
  // nor text. Each is dropped by itself and reads as the default, while -7 beside them loads.
  storage.saved =
      R"({"version": 1, "values": {"big": 4294967296, "half": 1.5, "list": [1], "ok": -7}})";
  WebStore store(storage);
  EXPECT_EQ(store.getInt("big"), 0);
  EXPECT_EQ(store.getInt("half"), 0);
  EXPECT_EQ(store.getText("list"), "");
  EXPECT_EQ(store.getInt("ok"), -7);
  // Single values are dropped silently; the notice is for trouble with the text as a whole or with
  // its online section.
  EXPECT_FALSE(store.takeNotice());
}

TEST(WebStoreOnline, AReportQueuedInAFrameIsSavedByThatFramesCommit) {
  FakeStorage storage;
  WebStore store(storage);
  EXPECT_TRUE(store.onlineRecords().savesToFile());
  store.setInt("BestScore", 40);
  store.onlineRecords().enqueue(scoreReport("r-1", 40));
  EXPECT_EQ(storage.writes, 0) << "nothing is written before the frame's commit";
  store.commit();
  ASSERT_EQ(storage.writes, 1) << "the value and the report go out in one write";
  EXPECT_EQ(savedReportIds(storage), std::vector<std::string>{"r-1"});
  EXPECT_EQ(nlohmann::json::parse(*storage.saved)["values"]["BestScore"], 40);
  EXPECT_FALSE(store.onlineRecords().hasChanges()) << "what was written is marked saved";

  // A frame in which only the records change (the server answered a report) writes too.
  store.onlineRecords().enqueue(scoreReport("r-2", 50));
  store.commit();
  // Removing a report is a change like adding one, so it needs a write too; otherwise a reload
  // would bring r-1 back into the queue.
  EXPECT_TRUE(store.onlineRecords().remove("r-1"));
  store.commit();
  // One write for the first frame, one for r-2 being queued and one for r-1 being removed make
  // three.
  EXPECT_EQ(storage.writes, 3);
  EXPECT_EQ(savedReportIds(storage), std::vector<std::string>{"r-2"});
  store.commit();
  EXPECT_EQ(storage.writes, 3) << "a frame without changes writes nothing";
}

TEST(WebStoreOnline, AReloadRestoresTheKeyTheSessionsAndTheQueue) {
  FakeStorage storage;
  std::vector<Report> queued;
  {
    WebStore store(storage);
    engine::OnlineRecords& online = store.onlineRecords();
    online.setValue("seed", "c2VlZA==");
    online.setValue("session http://127.0.0.1:8750", R"({"token":"t","player":7})");
    online.setValue("gone", "x");
    online.eraseValue("gone");
    for (const char* id : {"r-1", "r-2", "r-3"}) online.enqueue(scoreReport(id, 10));
    online.remove("r-2");
    // Taken after r-2 was removed, so it holds r-1 and r-3, and declared outside the block so it
    // can be compared once the first store is gone.
    queued = online.queued();
    store.commit();
  }
  WebStore again(storage);
  engine::OnlineRecords& online = again.onlineRecords();
  EXPECT_EQ(online.value("seed"), std::optional<std::string>("c2VlZA=="));
  EXPECT_EQ(online.value("session http://127.0.0.1:8750"),
            std::optional<std::string>(R"({"token":"t","player":7})"));
  EXPECT_FALSE(online.value("gone"));
  EXPECT_EQ(online.queued(), queued) << "the same reports, ids and order";
  EXPECT_FALSE(online.hasChanges()) << "what was read back is not a change to write again";
  // Numbering has to continue above the highest restored seq, here that of r-3; starting afresh
  // would put new reports among or ahead of older ones.
  EXPECT_GT(online.enqueue(scoreReport("r-4", 20)).seq, queued.back().seq)
      << "a report queued after the reload goes after the restored ones";
  EXPECT_FALSE(again.takeNotice());
}

TEST(WebStoreOnline, AFullResetOfTheGameKeepsTheRecords) {
  FakeStorage storage;
  {
    WebStore store(storage);
    store.setInt("Coins", 30);
    store.onlineRecords().setValue("seed", "c2VlZA==");
    store.onlineRecords().enqueue(scoreReport("r-1", 30));
    store.commit();
    // deleteAll clears the game's values only. The commit after it rewrites the whole text, so the
    // records must be put into that text again to survive.
    store.deleteAll();  // the settings screen's RESET
    store.commit();
  }
  WebStore again(storage);
  EXPECT_EQ(again.getInt("Coins"), 0);
  EXPECT_EQ(again.onlineRecords().value("seed"), std::optional<std::string>("c2VlZA=="));
  ASSERT_EQ(again.onlineRecords().queued().size(), 1u);
  EXPECT_EQ(again.onlineRecords().queued()[0].id, "r-1");
}

TEST(WebStoreOnline, ATextOfTheEarlierPageLoadsWithEmptyRecords) {
  FakeStorage storage;
  // A version 1 text has no online section. That counts as empty records and not as damage, so
  // there is no notice and nothing is kept aside.
  storage.saved = R"({"version": 1, "values": {"Coins": 12, "Wordz0": "sand"}})";
  WebStore store(storage);
  EXPECT_EQ(store.getInt("Coins"), 12);
  EXPECT_EQ(store.getText("Wordz0"), "sand");
  EXPECT_TRUE(store.onlineRecords().queued().empty());
  EXPECT_FALSE(store.takeNotice());
  EXPECT_TRUE(store.saving());
  EXPECT_FALSE(storage.keptAside);
  // A change to the records alone is enough to rewrite the text, which then carries the current
  // version along with the values loaded from the old one.
  store.onlineRecords().setValue("seed", "c2VlZA==");
  store.commit();
  const nlohmann::json doc = nlohmann::json::parse(*storage.saved);
  EXPECT_EQ(doc["version"], WebStore::kVersion);
  EXPECT_EQ(doc["values"]["Coins"], 12) << "the values are written back as they were";
}

TEST(WebStoreOnline, ADamagedSectionKeepsTheValuesAndSaysSo) {
  // The section is a string, its values are a list, a report lacks most of its fields, or a value
  // is a number instead of text. In all four the records start empty, while the game's values
  // load.
  for (const char* online :
       {R"("not an object")", R"({"values": [1, 2]})", R"({"reports": [{"seq": 1, "id": "r-1"}]})",
        R"({"values": {"seed": 5}})"}) {
    SCOPED_TRACE(online);
    const std::string saved =
        std::string(R"({"version": 2, "values": {"Coins": 9}, "online": )") + online + "}";
    FakeStorage storage;
    storage.saved = saved;
    WebStore store(storage);
    EXPECT_EQ(store.getInt("Coins"), 9);
    EXPECT_TRUE(store.onlineRecords().queued().empty());
    EXPECT_FALSE(store.onlineRecords().value("seed"));
    const std::optional<std::string> notice = store.takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("game services"), std::string::npos) << *notice;
    // The copy is the entire saved text, values included, not just the section that could not be
    // read.
    EXPECT_EQ(storage.keptAside, std::optional<std::string>(saved)) << "kept aside, not lost";
    EXPECT_TRUE(store.saving());

    // When it cannot be kept aside, nothing is written over it.
    FakeStorage refusing;
    refusing.saved = saved;
    refusing.refuse = true;
    WebStore kept(refusing);
    EXPECT_EQ(kept.getInt("Coins"), 9);
    // Values and records share one text, so protecting the damaged section means that the
    // undamaged values cannot be saved either, and the records report the same through
    // savesToFile.
    EXPECT_FALSE(kept.saving());
    EXPECT_FALSE(kept.onlineRecords().savesToFile());
    EXPECT_TRUE(kept.takeNotice());
    refusing.refuse = false;
    kept.setInt("Coins", 10);
    kept.commit();
    EXPECT_EQ(refusing.saved, std::optional<std::string>(saved));
  }
}

TEST(WebApp, OpensOnlyAddressesTheGameMayOpen) {
  std::vector<std::string> opened;
  // The callback stands in for the browser: it notes each address it is handed and always
  // succeeds, so a false from openUrl can only come from WebApp's own check.
  WebApp app([&](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });
  EXPECT_TRUE(app.openUrl("https://wordslice.example.org/rate"));
  EXPECT_FALSE(app.openUrl("javascript:alert(1)"));
  EXPECT_FALSE(app.openUrl("file:///etc/passwd"));
  // The javascript: and file: addresses never reached the callback; they were turned down before
  // it, not after.
  EXPECT_EQ(opened, std::vector<std::string>{"https://wordslice.example.org/rate"});
  EXPECT_FALSE(app.quitRequested());
  app.quit();
  EXPECT_TRUE(app.quitRequested());
}

}  // namespace
}  // namespace web
