// The browser's store, over a storage area kept in a string: what is written and when, what
// survives a reload, and what happens to storage that refuses or to a saved text that is not a
// store.
#include "web/web_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "tests/web/fake_storage.h"
#include "web/web_app.h"

namespace web {
namespace {

using FakeStorage = testing_support::FakeStorage;

TEST(WebStore, ValuesSurviveAReloadWithTheirTypes) {
  FakeStorage storage;
  {
    WebStore store(storage);
    store.setInt("Coins", 17);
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
  EXPECT_EQ(WebStore(storage).getText("Wordz0"), "");
}

TEST(WebStore, RefusedStorageIsSaidOnceAndPlayGoesOnInMemory) {
  FakeStorage storage;
  WebStore store(storage);
  storage.refuse = true;
  store.setInt("Coins", 3);
  store.commit();
  EXPECT_FALSE(store.saving());
  const std::optional<std::string> notice = store.takeNotice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("nothing more is saved"), std::string::npos) << *notice;
  EXPECT_FALSE(store.takeNotice()) << "said once";
  store.setInt("Coins", 4);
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
  for (const Case& c :
       {Case{"not JSON", "{\"version\": 1, \"val"}, Case{"not an object", "[1, 2]"},
        Case{"no values", "{\"version\": 1}"}, Case{"no version", "{\"values\": {}}"}}) {
    SCOPED_TRACE(c.name);
    FakeStorage storage;
    storage.saved = c.saved;
    WebStore store(storage);
    EXPECT_EQ(storage.keptAside, std::optional<std::string>(c.saved)) << "kept aside, not lost";
    EXPECT_TRUE(store.takeNotice());
    EXPECT_TRUE(store.saving());
    store.setInt("Coins", 10);
    store.commit();
    EXPECT_EQ(WebStore(storage).getInt("Coins"), 10) << "a new game is saved";
  }
}

TEST(WebStore, ASavedTextThatCannotBeKeptAsideIsNeverWrittenOver) {
  FakeStorage storage;
  storage.saved = "garbage";
  storage.refuse = true;
  WebStore store(storage);
  EXPECT_FALSE(store.saving());
  EXPECT_TRUE(store.takeNotice());
  storage.refuse = false;
  store.setInt("Coins", 1);
  store.commit();
  EXPECT_EQ(storage.saved, std::optional<std::string>("garbage"));
}

TEST(WebStore, ANewerVersionIsReadButNeverWritten) {
  FakeStorage storage;
  storage.saved = R"({"version": 99, "values": {"Coins": 25, "future": [1]}})";
  WebStore store(storage);
  EXPECT_EQ(store.getInt("Coins"), 25);
  EXPECT_FALSE(store.saving());
  EXPECT_TRUE(store.takeNotice());
  store.setInt("Coins", 26);
  store.commit();
  EXPECT_EQ(storage.writes, 0);
  EXPECT_EQ(store.getInt("Coins"), 26) << "play goes on in memory";
}

TEST(WebStore, ValuesOutsideTheTypesAreLeftOut) {
  FakeStorage storage;
  storage.saved =
      R"({"version": 1, "values": {"big": 4294967296, "half": 1.5, "list": [1], "ok": -7}})";
  WebStore store(storage);
  EXPECT_EQ(store.getInt("big"), 0);
  EXPECT_EQ(store.getInt("half"), 0);
  EXPECT_EQ(store.getText("list"), "");
  EXPECT_EQ(store.getInt("ok"), -7);
  EXPECT_FALSE(store.takeNotice());
}

TEST(WebApp, OpensOnlyAddressesTheGameMayOpen) {
  std::vector<std::string> opened;
  WebApp app([&](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });
  EXPECT_TRUE(app.openUrl("https://wordslice.example.org/rate"));
  EXPECT_FALSE(app.openUrl("javascript:alert(1)"));
  EXPECT_FALSE(app.openUrl("file:///etc/passwd"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://wordslice.example.org/rate"});
  EXPECT_FALSE(app.quitRequested());
  app.quit();
  EXPECT_TRUE(app.quitRequested());
}

}  // namespace
}  // namespace web
