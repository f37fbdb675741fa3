// The contract every store keeps, run against each implementation. The file-backed variant
// closes and reopens its file between the writes and the reads, so the same table also shows
// that every kind of value survives a restart of the game.
#include "engine/store/store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace engine {
namespace {

using namespace std::string_literals;

// Owns a fresh directory for the length of one test and removes it, with whatever was written into
// it, on destruction. mkdtemp picks a name not in use, so tests running side by side do not meet
// in one database file.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp wants the template to end in six X's and overwrites them in place, so this has to be
    // a writable string, and the real name is known only after the call.
    std::string pattern = testing::TempDir() + "wordslice-store-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // With an error code remove_all reports a file it cannot delete instead of throwing; an
    // exception leaving a destructor would end the whole test run.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A kind gives the fixture two static functions: open makes the first store, reopen stands for a
// restart. Here there is nothing to come back from, so the checks after a reopen simply read the
// same object again.
struct MemoryKind {
  static std::unique_ptr<Store> open(const TempFolder&) { return std::make_unique<MemoryStore>(); }
  static void reopen(std::unique_ptr<Store>&, const TempFolder&) {}
};

// SQLite drops a ":memory:" database when its connection closes, so this kind keeps its store and
// only commits; opening another would give an empty one.
struct SqliteInMemoryKind {
  static std::unique_ptr<Store> open(const TempFolder&) {
    return SqliteStore::open(":memory:").store;
  }
  // Committing must not disturb what the memory copy reads.
  static void reopen(std::unique_ptr<Store>& store, const TempFolder&) { store->commit(); }
};

struct SqliteFileKind {
  static std::unique_ptr<Store> open(const TempFolder& folder) {
    auto result = SqliteStore::open(folder.file("store.db"));
    // The notice is streamed only when the expectation fails, which is just when it has a value.
    // Since reopen also comes through here, a notice on the second opening of a file fails the
    // test too.
    EXPECT_FALSE(result.notice.has_value()) << *result.notice;
    return std::move(result.store);
  }
  static void reopen(std::unique_ptr<Store>& store, const TempFolder& folder) {
    store->commit();
    // The old store goes first, so that two stores are never open on the file at once: assigning
    // the result of open directly would create the new one while the old still lived. From here on
    // the reads can only be answered from the file.
    store.reset();
    store = open(folder);
  }
};

// Runs each test once per kind. The tests reach the members through this-> because the base class
// depends on the template parameter.
template <typename Kind>
class StoreContract : public testing::Test {
 protected:
  void reopen() { Kind::reopen(store_, folder_); }

  // Must stay above store_: members are built in this order, and the store's initializer needs the
  // folder. Destruction runs the other way, so the store is closed before its directory is
  // removed.
  TempFolder folder_;
  std::unique_ptr<Store> store_ = Kind::open(folder_);
};

using StoreKinds = testing::Types<MemoryKind, SqliteInMemoryKind, SqliteFileKind>;
TYPED_TEST_SUITE(StoreContract, StoreKinds);

struct Write {
  std::string key;
  std::variant<std::int32_t, std::string> value;
};

// One row of the table: the writes are applied in order, then one key is read as both types. The
// two wanted values always stand together, so a row also says what the type that was not written
// reads as: 0 or the empty text.
struct Case {
  const char* name;
  std::vector<Write> writes;
  // The key that is read, not always one that was written: "bestscore" is written and "BestScore"
  // read to show that the two do not meet.
  std::string key;
  std::int32_t wantInt;
  std::string wantText;
};

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// The s suffix matters for the text with a zero byte in it: a plain literal would be cut at that
// byte when turned into a string.
const std::vector<Case>& typedCases() {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  static const std::vector<Case> cases = {
      {"absent key", {}, "Coins", 0, ""},
      {"integer", {{"Coins", 10}}, "Coins", 10, ""},
      {"negative integer", {{"Coins", -3}}, "Coins", -3, ""},
      {"smallest integer", {{"Box", kMin}}, "Box", kMin, ""},
      {"largest integer", {{"Box", kMax}}, "Box", kMax, ""},
      {"zero is stored, reads as text still empty", {{"score", 0}}, "score", 0, ""},
      {"text", {{"Wordz0", "apple"s}}, "Wordz0", 0, "apple"},
      {"digits in a text are not an integer", {{"Coins", "42"s}}, "Coins", 0, "42"},
      {"text then integer", {{"k", "five"s}, {"k", 5}}, "k", 5, ""},
      {"integer then text", {{"k", 5}, {"k", "five"s}}, "k", 0, "five"},
      {"integer then empty text", {{"k", 5}, {"k", ""s}}, "k", 0, ""},
      {"last write wins", {{"Coins", 10}, {"Coins", 11}, {"Coins", 7}}, "Coins", 7, ""},
      {"case matters", {{"score", 7}, {"Score", 8}}, "score", 7, ""},
      {"case matters, other key", {{"bestscore", 7}}, "BestScore", 0, ""},
      {"a longer key is another key", {{"Wordz1", "x"s}}, "Wordz10", 0, ""},
      {"empty key", {{"", 4}}, "", 4, ""},
      {"bytes of any kind in a text",
       {{"w", "a\0b\xc3\xbc\n'\"; --"s}},
       "w",
       0,
       "a\0b\xc3\xbc\n'\"; --"s},
      {"long text", {{"w", std::string(100000, 'z')}}, "w", 0, std::string(100000, 'z')},
      {"quote in a key", {{"it's", 1}, {"it", 2}}, "it's", 1, ""},
  };
  return cases;
}

void apply(Store& store, const Write& write) {
  if (const auto* number = std::get_if<std::int32_t>(&write.value)) {
    store.setInt(write.key, *number);
  } else {
    store.setText(write.key, std::get<std::string>(write.value));
  }
}

TYPED_TEST(StoreContract, ReadsGiveTheWrittenValueOrTheDefaultOfTheOtherType) {
  for (const Case& c : typedCases()) {
    SCOPED_TRACE(c.name);
    // All rows share one store, so what the row before wrote has to go first or it could answer
    // for this one.
    this->store_->deleteAll();
    for (const Write& write : c.writes) apply(*this->store_, write);
    EXPECT_EQ(this->store_->getInt(c.key), c.wantInt);
    EXPECT_EQ(this->store_->getText(c.key), c.wantText);

    // The reads above see values not yet committed; the same reads below must give the same
    // answers after the commit and, for the file kind, from a new store object.
    this->reopen();
    EXPECT_EQ(this->store_->getInt(c.key), c.wantInt);
    EXPECT_EQ(this->store_->getText(c.key), c.wantText);
  }
}

TYPED_TEST(StoreContract, DeleteAllEmptiesTheStoreAndLaterWritesStay) {
  Store& store = *this->store_;
  store.setInt("BestScore", 120);
  store.setInt("firsttime", 1);
  store.setText("Wordz0", "pear");
  this->reopen();

  // The file kind has replaced its store by now, so the reference taken at the top is dangling for
  // it; everything after a reopen goes through store_.
  this->store_->deleteAll();
  this->store_->setInt("Coins", 10);
  EXPECT_EQ(this->store_->getInt("BestScore"), 0);
  EXPECT_EQ(this->store_->getInt("firsttime"), 0);
  EXPECT_EQ(this->store_->getText("Wordz0"), "");
  EXPECT_EQ(this->store_->getInt("Coins"), 10);

  // Shows that the deletion itself was saved, and that the write following it in the same commit
  // was not swept away with the old keys.
  this->reopen();
  EXPECT_EQ(this->store_->getInt("BestScore"), 0);
  EXPECT_EQ(this->store_->getInt("firsttime"), 0);
  EXPECT_EQ(this->store_->getText("Wordz0"), "");
  EXPECT_EQ(this->store_->getInt("Coins"), 10);
}

TYPED_TEST(StoreContract, DeleteAllTwiceInOneFrameKeepsOnlyTheLastWrites) {
  this->store_->setInt("a", 1);
  this->reopen();
  // "a" is already committed while "b" exists only between the two deletions, so a commit has to
  // drop both a saved and an unsaved key and still keep "c".
  this->store_->deleteAll();
  this->store_->setInt("b", 2);
  this->store_->deleteAll();
  this->store_->setText("c", "three");
  this->reopen();
  EXPECT_EQ(this->store_->getInt("a"), 0);
  EXPECT_EQ(this->store_->getInt("b"), 0);
  EXPECT_EQ(this->store_->getText("c"), "three");
}

// A value written back after a delete-all, in the same frame, is a new value, not one the key
// still holds: it outlasts the delete-all.
TYPED_TEST(StoreContract, AValueWrittenBackAfterDeleteAllStays) {
  this->store_->setInt("Coins", 10);
  this->store_->setText("Wordz0", "pear");
  this->reopen();
  // The values written next equal the committed ones. A store that compared them with what it held
  // before the deletion would skip them, and both keys would be missing after the reopen.
  this->store_->deleteAll();
  this->store_->setInt("Coins", 10);
  this->store_->setText("Wordz0", "pear");
  this->reopen();
  EXPECT_EQ(this->store_->getInt("Coins"), 10);
  EXPECT_EQ(this->store_->getText("Wordz0"), "pear");
}

// A prefix's revision moves with every real change to a key under it and with nothing else:
// the write-out of the found words relies on it to skip what it would only write again.
TYPED_TEST(StoreContract, ARevisionCountsRealChangesUnderItsPrefix) {
  Store& store = *this->store_;
  store.setText("Wordz0", "pear");
  const std::uint64_t start = store.revision("Wordz");
  ASSERT_NE(start, 0u) << "the game's stores count";
  struct Step {
    const char* what;
    void (*write)(Store&);
    bool moves;
  };
  // The steps build on each other and must keep their order: "that int again" is unchanged only
  // because the step before stored 0. An empty text or a 0 counts as a change even though it reads
  // like an absent key, and the first deletion moves the revision although both remaining keys
  // read as defaults.
  const Step steps[] = {
      {"the same text again", [](Store& s) { s.setText("Wordz0", "pear"); }, false},
      {"another key's change", [](Store& s) { s.setInt("Coins", 5); }, false},
      {"a key that only starts alike", [](Store& s) { s.setText("Word", "x"); }, false},
      {"a new key", [](Store& s) { s.setText("Wordz1", "fig"); }, true},
      {"a changed text", [](Store& s) { s.setText("Wordz0", "plum"); }, true},
      {"an empty text", [](Store& s) { s.setText("Wordz0", ""); }, true},
      {"an int where a text was", [](Store& s) { s.setInt("Wordz1", 0); }, true},
      {"that int again", [](Store& s) { s.setInt("Wordz1", 0); }, false},
      {"delete all", [](Store& s) { s.deleteAll(); }, true},
      {"delete all of nothing", [](Store& s) { s.deleteAll(); }, false},
  };
  std::uint64_t before = start;
  for (const Step& step : steps) {
    step.write(store);
    const std::uint64_t now = store.revision("Wordz");
    // Only whether the number moved is checked, not by how much, so a store may count a deletion
    // of several keys as it likes.
    EXPECT_EQ(now != before, step.moves) << step.what;
    before = now;
  }
  EXPECT_EQ(store.getText("Wordz0"), "");
}

TYPED_TEST(StoreContract, AnUnchangedWriteLeavesNothingToSave) {
  this->store_->setText("Wordz0", "pear");
  this->store_->setInt("Coins", 4);
  this->reopen();
  this->store_->setText("Wordz0", "pear");
  this->store_->setInt("Coins", 4);
  // A real change among unchanged writes: skipping the two equal ones must not make the commit
  // skip this one.
  this->store_->setText("Wordz1", "fig");
  this->reopen();
  EXPECT_EQ(this->store_->getText("Wordz0"), "pear");
  EXPECT_EQ(this->store_->getText("Wordz1"), "fig");
  EXPECT_EQ(this->store_->getInt("Coins"), 4);
}

}  // namespace
}  // namespace engine
