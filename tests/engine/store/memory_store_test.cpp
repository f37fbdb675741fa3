// What the memory copy tells the stores that keep their values in it: the SQLite file marks a
// key for its next commit exactly when changeInt or changeText says the write changed it.
#include "engine/store/memory_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

namespace engine {
namespace {

using namespace std::string_literals;

TEST(MemoryStore, AWriteSaysWhetherItChangedTheKeysTypeOrValue) {
  struct Step {
    const char* what;
    MemoryStore::Value write;
    bool changes;
  };
  const Step steps[] = {
      {"a new key", 5, true},
      {"the same integer", 5, false},
      {"another integer", 6, true},
      {"a text of the same digits", "6"s, true},
      {"the same text", "6"s, false},
      {"an empty text", ""s, true},
      {"the empty text again", ""s, false},
      {"zero where a text was", 0, true},
      {"zero again", 0, false},
  };
  MemoryStore store;
  for (const Step& step : steps) {
    const bool changed = std::holds_alternative<std::int32_t>(step.write)
                             ? store.changeInt("k", std::get<std::int32_t>(step.write))
                             : store.changeText("k", std::get<std::string>(step.write));
    EXPECT_EQ(changed, step.changes) << step.what;
    const MemoryStore::Value* held = store.find("k");
    ASSERT_NE(held, nullptr) << step.what;
    EXPECT_EQ(*held, step.write) << step.what;
  }
  EXPECT_EQ(store.find("other"), nullptr);
}

TEST(MemoryStore, ValuesItStartsWithAreReadAsWrittenAndWritingThemAgainChangesNothing) {
  MemoryStore store(MemoryStore::Values{{"Coins", 10}, {"Wordz0", "pear"s}});
  const std::uint64_t revision = store.revision("");
  EXPECT_EQ(store.getInt("Coins"), 10);
  EXPECT_EQ(store.getText("Wordz0"), "pear");
  EXPECT_FALSE(store.changeInt("Coins", 10));
  EXPECT_FALSE(store.changeText("Wordz0", "pear"));
  EXPECT_EQ(store.revision(""), revision);
  EXPECT_TRUE(store.changeText("Coins", "10"));
  EXPECT_NE(store.revision(""), revision);
}

}  // namespace
}  // namespace engine
