/*
 * Checks the arithmetic that keeps the top row of a scrolled list between 0 and maxTop(), whatever
 * moves it. Rows, pages, home, end, wheel and drags all act on the one top that the tests read
 * back. Two kinds of move also depend on earlier calls: the wheel carries a fraction of a row over
 * to the next turn, and a drag is measured from where the list stood at grab().
 */
#include "game/book/list_scroll.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

using game::ListScroll;

TEST(ListScrollTest, EveryMoveStaysWithinTheList) {
  struct Case {
    const char* what;
    // The list starts with its top at from; the other top, below, is the one expected after the
    // move.
    std::size_t rows, visible, from;
    std::function<void(ListScroll&)> move;
    std::size_t top;
  };
  // With 100 rows and 10 visible the last top is 90; a list that fits has only 0. A wheel notch is
  // three rows, and negative turns go down the list. Huge values stop at an end, and a NaN turn
  // moves nothing.
  const Case cases[] = {
      {"down a row", 100, 10, 0, [](ListScroll& s) { s.by(1); }, 1},
      {"up at the top", 100, 10, 0, [](ListScroll& s) { s.by(-1); }, 0},
      {"down at the end", 100, 10, 90, [](ListScroll& s) { s.by(1); }, 90},
      {"page down", 100, 10, 5, [](ListScroll& s) { s.pageDown(); }, 15},
      {"page down near the end", 100, 10, 85, [](ListScroll& s) { s.pageDown(); }, 90},
      {"page up near the top", 100, 10, 4, [](ListScroll& s) { s.pageUp(); }, 0},
      {"home", 100, 10, 50, [](ListScroll& s) { s.home(); }, 0},
      {"end", 100, 10, 3, [](ListScroll& s) { s.end(); }, 90},
      {"end of a list that fits", 7, 10, 0, [](ListScroll& s) { s.end(); }, 0},
      {"down in a list that fits", 7, 10, 0, [](ListScroll& s) { s.by(3); }, 0},
      {"end of an empty list", 0, 10, 0, [](ListScroll& s) { s.end(); }, 0},
      {"a wheel notch towards the player", 100, 10, 0, [](ListScroll& s) { s.wheel(-1); }, 3},
      {"a wheel notch away", 100, 10, 10, [](ListScroll& s) { s.wheel(1); }, 7},
      {"a huge wheel turn", 100, 10, 10, [](ListScroll& s) { s.wheel(-1e30); }, 90},
      {"a wheel turn of nothing", 100, 10, 10,
       [](ListScroll& s) { s.wheel(std::numeric_limits<double>::quiet_NaN()); }, 10},
      {"a far move", 100, 10, 10,
       [](ListScroll& s) { s.by(std::numeric_limits<long long>::min()); }, 0},
      {"a drag up by 2.4 rows", 100, 10, 10,
       [](ListScroll& s) {
         s.grab();
         // Offsets are in rows, positive towards later ones: 10 + 2.4 is 12.4, which shows row 12
         // at the top.
         s.dragTo(2.4);
       },
       12},
      {"a drag down past the top", 100, 10, 10,
       [](ListScroll& s) {
         s.grab();
         s.dragTo(-50);
       },
       0},
      {"a drag that comes back", 100, 10, 10,
       [](ListScroll& s) {
         s.grab();
         s.dragTo(5);
         // Measured from the grab, not from the last drag: 10 - 1.6 gives 8, where adding to the
         // 15 reached before would give 13.
         s.dragTo(-1.6);
       },
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListScroll s(c.rows, c.visible);
    // A new scroll stands at 0, so moving by from places it there.
    s.by(static_cast<long long>(c.from));
    ASSERT_EQ(s.top(), std::min(c.from, s.maxTop()));
    c.move(s);
    EXPECT_EQ(s.top(), c.top);
    EXPECT_LE(s.top(), s.maxTop());
  }
}

TEST(ListScrollTest, SmoothWheelFractionsAddUpToWholeRows) {
  ListScroll s(100, 10);
  s.wheel(-0.2);  // 0.6 of a row
  EXPECT_EQ(s.top(), 0u);
  s.wheel(-0.2);  // 1.2 rows in all
  EXPECT_EQ(s.top(), 1u);
  s.wheel(-0.3);  // 0.2 + 0.9
  // This makes 1.1 rows, so one more is taken and about 0.1 carried.
  EXPECT_EQ(s.top(), 2u);
  // Turning on past the top keeps nothing for the way back down.
  s.wheel(10);
  EXPECT_EQ(s.top(), 0u);
  s.wheel(-0.2);
  // The turn of 30 rows ended at the top with its surplus dropped, so this 0.6 of a row starts
  // from nought and is not yet a whole one.
  EXPECT_EQ(s.top(), 0u);
}

TEST(ListScrollTest, ShownRowsAndResetToTheTop) {
  ListScroll s(23, 10);
  EXPECT_EQ(s.shownRows(), 10u);
  s.end();
  EXPECT_EQ(s.top(), 13u);
  EXPECT_EQ(s.shownRows(), 10u);
  // Reset takes new counts and also gives up the old place, 13, which a list of four rows could
  // not hold.
  s.reset(4, 10);
  EXPECT_EQ(s.top(), 0u);
  EXPECT_EQ(s.shownRows(), 4u);
  s.reset(0, 10);
  EXPECT_EQ(s.shownRows(), 0u);
}

}  // namespace
