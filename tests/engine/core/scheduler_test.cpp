/*
 * Checks when the world's scheduler fires repeating timers and resumes coroutine sequences, driven
 * by simulated frames instead of real time. The fixture awakens one object with an Owner, and
 * timers and sequences are started on behalf of that behaviour, so they depend on its object.
 * Callbacks and the blink sequence record what happened in the Owner or in local variables, and
 * the tests compare those records after running a stretch of game time.
 */
#include <gtest/gtest.h>

#include "tests/support/test_world.h"

using engine::Cloneable;
using engine::Object;

namespace {

struct Owner : Cloneable<Owner> {
  static constexpr std::string_view kTypeName = "Owner";
  std::vector<std::string> events;
  std::vector<double> firedAt;

  // Everything before the co_await runs inside start(), the rest in a later frame. `marker` is
  // kept by reference across the wait, so the object has to outlive the sequence.
  engine::Sequence blink(Object& marker) {
    marker.setActive(true);
    events.push_back("shown");
    co_await engine::waitSeconds(1);
    marker.setActive(false);
    events.push_back("hidden");
  }
};

struct SchedulerTest : ::testing::Test {
  testing_support::TestWorld t;
  // The order of these members matters: the object needs the world, and the behaviour below needs
  // the object.
  Object& owner = t.w().createObject("owner");
  Owner& b = owner.add<Owner>();

  void SetUp() override { t.w().awaken(owner); }
};

TEST_F(SchedulerTest, RepeatingTimerFiresAtDelayThenEveryPeriod) {
  t.w().scheduler().repeat(b, 3, 3, [&] { b.firedAt.push_back(t.w().time().now()); });
  t.runFor(10);
  ASSERT_EQ(b.firedAt.size(), 3u);
  // A timer fires in the first frame at or after its due time, so a firing may come up to one
  // frame (1/60 s) late; 1e-9 allows for rounding.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(b.firedAt[i], 3.0 * static_cast<double>(i + 1), 1.0 / 60 + 1e-9);
}

TEST_F(SchedulerTest, NothingFiresAtTimeScaleZero) {
  t.w().scheduler().repeat(b, 3, 3, [&] { b.firedAt.push_back(t.w().time().now()); });
  t.w().time().setTimeScale(0);
  t.runFor(20);
  EXPECT_TRUE(b.firedAt.empty());
  t.w().time().setTimeScale(1);
  t.runFor(3.05);
  EXPECT_EQ(b.firedAt.size(), 1u);
}

TEST_F(SchedulerTest, TiesFireInStartOrderEvenAfterManyFirings) {
  std::vector<char> order;
  t.w().scheduler().repeat(b, 3, 3, [&] { order.push_back('P'); });
  t.w().scheduler().repeat(b, 4, 4, [&] { order.push_back('Q'); });
  t.runFor(12.01);
  // 3 P, 4 Q, 6 P, 8 Q, 9 P, 12 P then Q
  EXPECT_EQ(std::string(order.begin(), order.end()), "PQPQPPQ");
}

TEST_F(SchedulerTest, LongFrameFiresRepeatingTimerOncePerDueTime) {
  int fired = 0;
  t.w().scheduler().repeat(b, 0.1, 0.1, [&] { ++fired; });
  // Due times 0.1, 0.2 and 0.3 all fall inside this one frame, and 0.4 does not, hence three
  // firings.
  t.w().frame(0.3333);  // the frame cap is 1/3 s
  EXPECT_EQ(fired, 3);
}

TEST_F(SchedulerTest, TimersDieWithTheirObjectButRunWhileInactive) {
  int fired = 0;
  t.w().scheduler().repeat(b, 1, 1, [&] { ++fired; });
  owner.setActive(false);
  t.runFor(1.05);
  EXPECT_EQ(fired, 1);
  t.w().destroy(owner);
  t.frame();
  t.runFor(3);
  EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, SequenceRunsToFirstWaitInsideCallerThenWaitsScaledTime) {
  Object& marker = t.w().createObject("marker");
  marker.setActive(false);
  t.w().scheduler().start(b, b.blink(marker));
  EXPECT_TRUE(marker.activeSelf()) << "the first step runs within the starting call";
  t.w().time().setTimeScale(0);
  t.runFor(5);
  EXPECT_TRUE(marker.activeSelf()) << "a sequence stands still at time scale 0";
  t.w().time().setTimeScale(1);
  t.runFor(0.9);
  EXPECT_TRUE(marker.activeSelf());
  t.runFor(0.2);
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_EQ(b.events, (std::vector<std::string>{"shown", "hidden"}));
}

TEST_F(SchedulerTest, SequenceEndsWhenItsObjectIsDeactivated) {
  Object& marker = t.w().createObject("marker");
  t.w().scheduler().start(b, b.blink(marker));
  // Switching the object off ends the sequence for good; switching it on again does not resume it,
  // so the marker is never hidden.
  owner.setActive(false);
  owner.setActive(true);
  t.runFor(2);
  EXPECT_TRUE(marker.activeSelf());
  EXPECT_EQ(b.events, (std::vector<std::string>{"shown"}));
}

TEST_F(SchedulerTest, OverlappingSequencesHideAtTheEarliestEnd) {
  Object& marker = t.w().createObject("marker");
  t.w().scheduler().start(b, b.blink(marker));
  t.runFor(0.5);
  // This one would hide the marker at 1.5 s. At the check, 1.05 s in, just the first has finished,
  // so "hidden" appears once.
  t.w().scheduler().start(b, b.blink(marker));
  t.runFor(0.55);
  EXPECT_FALSE(marker.activeSelf()) << "the first sequence hides the marker at 1 s";
  EXPECT_EQ(b.events, (std::vector<std::string>{"shown", "shown", "hidden"}));
}

TEST_F(SchedulerTest, TimeScaleSetDuringAFrameTakesEffectNextFrame) {
  t.frame();
  const double before = t.w().time().now();
  t.w().time().setTimeScale(0);
  EXPECT_EQ(t.w().time().frameTimeScale(), 1.0f);
  t.frame();
  EXPECT_EQ(t.w().time().now(), before);
}

}  // namespace
