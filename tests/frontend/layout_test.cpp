#include "frontend/layout.h"

#include <gtest/gtest.h>

namespace {

using frontend::Layout;

TEST(LayoutTest, GameAreaIsTheLargestCentredPortraitThatFits) {
  struct Case {
    int w, h;            // drawable
    int gx, gy, gw, gh;  // expected game area
  };
  for (const Case& c : {
           Case{540, 960, 0, 0, 540, 960},      // exactly 9:16: no bars
           Case{1080, 1920, 0, 0, 1080, 1920},  // the same shape on a high-DPI screen
           Case{900, 800, 225, 0, 450, 800},    // too wide: bars left and right
           Case{1920, 1080, 656, 0, 607, 1080},
           Case{400, 900, 0, 94, 400, 711},  // too tall: bars above and below
           Case{541, 960, 0, 0, 540, 960},   // one column too many: stays whole
           Case{0, 0, 0, 0, 1, 1},           // minimised: never zero
       }) {
    const Layout l = Layout::compute(c.w, c.h, c.w, c.h);
    EXPECT_EQ(l.game.x, c.gx) << c.w << "x" << c.h;
    EXPECT_EQ(l.game.y, c.gy) << c.w << "x" << c.h;
    EXPECT_EQ(l.game.w, c.gw) << c.w << "x" << c.h;
    EXPECT_EQ(l.game.h, c.gh) << c.w << "x" << c.h;
    EXPECT_EQ(l.gameSize(), (engine::Vec2{static_cast<float>(c.gw), static_cast<float>(c.gh)}));
  }
}

TEST(LayoutTest, MousePositionsBecomeGamePixelsFromTheBottomLeft) {
  // A 900x800 window with bars of 225 on each side.
  const Layout l = Layout::compute(900, 800, 900, 800);
  struct Case {
    float wx, wy;  // window
    float gx, gy;  // game
  };
  for (const Case& c : {
           Case{225, 800, 0, 0},      // the game area's bottom-left corner
           Case{675, 0, 450, 800},    // its top-right corner
           Case{450, 400, 225, 400},  // its centre
           Case{100, 400, -125, 400}  // in the left bar: outside the area
       }) {
    const engine::Vec2 g = l.windowToGame(c.wx, c.wy);
    EXPECT_FLOAT_EQ(g.x, c.gx) << c.wx << "," << c.wy;
    EXPECT_FLOAT_EQ(g.y, c.gy) << c.wx << "," << c.wy;
  }
  EXPECT_TRUE(l.contains(l.windowToGame(450, 400)));
  EXPECT_FALSE(l.contains(l.windowToGame(100, 400)));
  EXPECT_FALSE(l.contains(l.windowToGame(450, 801)));
}

TEST(LayoutTest, HighDpiMousePositionsAreScaledToDrawablePixels) {
  // A 450x400 window (in points) with a drawable twice as fine, letterboxed.
  const Layout l = Layout::compute(450, 400, 900, 800);
  EXPECT_EQ(l.game.w, 450);
  const engine::Vec2 centre = l.windowToGame(225, 200);
  EXPECT_FLOAT_EQ(centre.x, 225);
  EXPECT_FLOAT_EQ(centre.y, 400);
  const engine::Vec2 corner = l.windowToGame(112.5f, 400);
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
