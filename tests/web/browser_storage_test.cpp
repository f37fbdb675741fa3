#include "web/browser_storage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(AsideName, EachDamagedCopyGetsANameOfItsOwn) {
  std::set<std::string> taken;
  const auto next = [&] {
    return web::asideName("wordslice.store",
                          [&](const std::string& name) { return taken.count(name) > 0; });
  };
  EXPECT_EQ(next(), "wordslice.store.damaged");
  taken.insert("wordslice.store.damaged");
  EXPECT_EQ(next(), "wordslice.store.damaged-2");
  taken.insert("wordslice.store.damaged-2");
  taken.insert("wordslice.store.damaged-4");  // a gap is filled before going on
  EXPECT_EQ(next(), "wordslice.store.damaged-3");
  for (int n = 3; n <= 99; ++n) taken.insert("wordslice.store.damaged-" + std::to_string(n));
  EXPECT_EQ(next(), std::nullopt);  // then nothing is kept aside, and nothing written over
}

}  // namespace
