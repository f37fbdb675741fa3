#include "frontend/layout.h"

#include <gtest/gtest.h>

namespace {

using frontend::Layout;

// The game takes the whole drawable, whatever its shape: no bars.
TEST(LayoutTest, GameAreaIsTheWholeDrawable) {
  struct Case {
    int w, h;    // drawable
    int gw, gh;  // expected game area
  };
  for (const Case& c : {
           Case{540, 960, 540, 960},      // the game's own 9:16
           Case{900, 800, 900, 800},      // wider: the field shows beside the game's view
           Case{1170, 2532, 1170, 2532},  // a tall phone: above and below it
           Case{0, 0, 1, 1},              // minimised: never zero
       }) {
    const Layout l = Layout::compute(c.w, c.h, c.w, c.h);
    EXPECT_EQ(l.game.x, 0) << c.w << "x" << c.h;
    EXPECT_EQ(l.game.y, 0) << c.w << "x" << c.h;
    EXPECT_EQ(l.gameSize(), (engine::Vec2{static_cast<float>(c.gw), static_cast<float>(c.gh)}));
  }
}

TEST(LayoutTest, MousePositionsBecomeGamePixelsFromTheBottomLeft) {
  const Layout l = Layout::compute(900, 800, 900, 800);
  struct Case {
    float wx, wy;  // window
    float gx, gy;  // game
  };
  for (const Case& c : {
           Case{0, 800, 0, 0},        // the bottom-left corner
           Case{900, 0, 900, 800},    // the top-right corner
           Case{450, 400, 450, 400},  // the centre
           Case{-20, 400, -20, 400}   // off the window's left edge: outside the area
       }) {
    const engine::Vec2 g = l.windowToGame(c.wx, c.wy);
    EXPECT_FLOAT_EQ(g.x, c.gx) << c.wx << "," << c.wy;
    EXPECT_FLOAT_EQ(g.y, c.gy) << c.wx << "," << c.wy;
  }
  EXPECT_TRUE(l.contains(l.windowToGame(450, 400)));
  EXPECT_FALSE(l.contains(l.windowToGame(-20, 400)));
  EXPECT_FALSE(l.contains(l.windowToGame(450, 801)));
}

TEST(LayoutTest, HighDpiMousePositionsAreScaledToDrawablePixels) {
  // A 450x400 window (in points) with a drawable twice as fine.
  const Layout l = Layout::compute(450, 400, 900, 800);
  EXPECT_EQ(l.game.w, 900);
  const engine::Vec2 centre = l.windowToGame(225, 200);
  EXPECT_FLOAT_EQ(centre.x, 450);
  EXPECT_FLOAT_EQ(centre.y, 400);
  const engine::Vec2 corner = l.windowToGame(0, 400);
  EXPECT_FLOAT_EQ(corner.x, 0);
  EXPECT_FLOAT_EQ(corner.y, 0);
}

TEST(LayoutTest, TouchFractionsOfTheWindowMapLikeTheMouse) {
  const Layout l = Layout::compute(450, 400, 900, 800);
  for (auto [nx, ny] : {std::pair{0.5f, 0.5f}, {0.25f, 1.0f}, {0.0f, 0.0f}, {0.9f, 0.1f}}) {
    const engine::Vec2 touch = l.normalizedToGame(nx, ny);
    const engine::Vec2 mouse = l.windowToGame(nx * 450, ny * 400);
    EXPECT_FLOAT_EQ(touch.x, mouse.x);
    EXPECT_FLOAT_EQ(touch.y, mouse.y);
  }
}

TEST(LayoutTest, ClampKeepsAPointOnTheGameArea) {
  const Layout l = Layout::compute(540, 960, 540, 960);
  EXPECT_EQ(l.clamp({-5, 1000}), (engine::Vec2{0, 960}));
  EXPECT_EQ(l.clamp({600, -1}), (engine::Vec2{540, 0}));
  EXPECT_EQ(l.clamp({10, 20}), (engine::Vec2{10, 20}));
}

}  // namespace
