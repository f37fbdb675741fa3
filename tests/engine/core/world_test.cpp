#include <gtest/gtest.h>

#include "tests/support/test_world.h"

using engine::Behaviour;
using engine::Cloneable;
using engine::Object;
using engine::Ref;

namespace {

// Writes each step it receives into a shared journal.
struct Journal : Cloneable<Journal> {
  static constexpr std::string_view kTypeName = "Journal";
  std::vector<std::string>* out = nullptr;
  void note(const char* step) {
    if (out) out->push_back(object().name() + "." + step);
  }
  void onLoad() override { note("load"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onUpdate() override { note("update"); }
  void onDisable() override { note("disable"); }
};

struct LifecycleTest : ::testing::Test {
  testing_support::TestWorld t;
  std::vector<std::string> journal;

  Object& make(const std::string& name, Object* parent = nullptr, bool active = true) {
    Object& o = t.w().createObject(name, parent);
    o.add<Journal>().out = &journal;
    if (!active) o.setActive(false);
    return o;
  }
};

TEST_F(LifecycleTest, LoadEnableStartThenUpdateInCreationOrder) {
  Object& a = make("a");
  make("b", &a);
  t.w().awaken(a);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.enable", "b.load", "b.enable"}));
  journal.clear();
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update"}));
}

TEST_F(LifecycleTest, InactiveObjectLoadsWhenFirstActivated) {
  Object& a = make("a", nullptr, false);
  t.w().awaken(a);
  t.frame();
  EXPECT_TRUE(journal.empty());
  a.setActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.enable"}));
  a.setActive(false);
  a.setActive(true);
  t.frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.enable", "a.disable", "a.enable",
                                               "a.start", "a.update"}));
}

TEST_F(LifecycleTest, DestroyHappensAtEndOfFrameWithChildren) {
  Object& a = make("a");
  Object& b = make("b", &a);
  t.w().awaken(a);
  const Ref ra(a), rb(b);
  t.frame();
  t.w().destroy(a);
  EXPECT_NE(ra.get(), nullptr) << "a doomed object can still be found until the frame ends";
  journal.clear();
  t.frame();
  EXPECT_EQ(ra.get(), nullptr);
  EXPECT_EQ(rb.get(), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "b.update", "a.disable", "b.disable"}));
}

}  // namespace
