/*
 * Checks the sphere and box queries: separation, contact, firstTouch and rayDistance. Three tests
 * loop over tables of cases with a trace that names the failing row; the contact test follows
 * single pairs step by step. Expected values come from the geometry of each row, so a new row
 * needs its own arithmetic. In the move and ray tables a negative expectation stands for an empty
 * result.
 */
#include "engine/physics/shape.h"

#include <gtest/gtest.h>

using engine::Shape;
using engine::Vec3;

namespace {

TEST(ShapeTest, SeparationSignTellsTouchingFromApart) {
  struct Case {
    const char* what;
    Shape a, b;
    bool touching;
  };
  // The second argument is the full size, so this box's faces lie at -1 and 1 on each axis.
  const Shape unitBox = Shape::box({0, 0, 0}, {2, 2, 2});
  // The corner row needs the true distance, not one per axis: the centre is 0.3 beyond both faces,
  // less than the radius 0.4, but 0.42 from the corner.
  const Case cases[] = {
      {"spheres apart", Shape::sphere({0, 0, 0}, 1), Shape::sphere({2.1f, 0, 0}, 1), false},
      {"spheres just touching", Shape::sphere({0, 0, 0}, 1), Shape::sphere({2, 0, 0}, 1), true},
      {"sphere near a box face", Shape::sphere({1.4f, 0, 0}, 0.5f), unitBox, true},
      {"sphere off a box corner", Shape::sphere({1.3f, 1.3f, 0}, 0.4f), unitBox, false},
      {"sphere inside a box", unitBox, Shape::sphere({0.2f, 0, 0}, 0.1f), true},
      {"boxes apart on one axis", unitBox, Shape::box({0.5f, 2.2f, 0}, {2, 2, 2}), false},
      {"boxes overlapping", unitBox, Shape::box({1.9f, 1.9f, 1.9f}, {2, 2, 2}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero counts as touching: two spheres of radius 1 with centres 2 apart have no gap left.
    EXPECT_EQ(engine::separation(c.a, c.b) <= 0, c.touching);
    EXPECT_EQ(engine::separation(c.b, c.a) <= 0, c.touching);
    EXPECT_EQ(engine::contact(c.a, c.b).has_value(), c.touching);
  }
}

TEST(ShapeTest, ContactNormalPointsFromFirstToSecondAndDepthUndoesTheOverlap) {
  const Shape floor = Shape::box({0, 0, 0}, {10, 1, 10});
  // The ball's lowest point is 0.8 - 0.5 = 0.3 and the floor's top is 0.5, hence a depth of 0.2.
  const Shape ball = Shape::sphere({3, 0.8f, 0}, 0.5f);
  auto c = engine::contact(floor, ball);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->normal, (Vec3{0, 1, 0}));
  EXPECT_NEAR(c->depth, 0.2f, 1e-5);
  // The extra 1e-4 opens a real gap, since moving by the depth alone would leave the shapes just
  // touching.
  EXPECT_GT(engine::separation(floor, ball.movedBy(c->normal * (c->depth + 1e-4f))), 0);

  // A ball sunk below the floor's top half leaves through the nearer (bottom) face.
  auto sunk = engine::contact(Shape::sphere({0, -0.3f, 0}, 0.5f), floor);
  ASSERT_TRUE(sunk);
  // The sphere is the first shape here, so the normal points up and the sphere leaves against it,
  // downwards.
  EXPECT_EQ(sunk->normal, (Vec3{0, 1, 0}));
  EXPECT_NEAR(sunk->depth, 0.5f + 0.2f, 1e-5);
}

TEST(ShapeTest, FirstTouchAlongAMove) {
  struct Case {
    const char* what;
    Shape moving;
    Vec3 delta;
    Shape fixed;
    double expected;  // negative: never touches
  };
  const Shape box = Shape::box({0, 0, 0}, {2, 2, 2});
  // Results are fractions of delta: in the first row the centre goes from -5 to -1.5, which is 3.5
  // of 10, or 0.35.
  const Case cases[] = {
      {"sphere hits a box face", Shape::sphere({-5, 0, 0}, 0.5f), {10, 0, 0}, box, 0.35},
      {"sphere starts touching", Shape::sphere({-1.2f, 0, 0}, 0.5f), {-10, 0, 0}, box, 0},
      {"sphere stops short", Shape::sphere({-5, 0, 0}, 0.5f), {3, 0, 0}, box, -1},
      // Clears the corner by 0.14 although it passes through the box grown by its radius.
      {"sphere grazes past a corner",
       Shape::sphere({-1, 3.9f, 0}, 0.5f),
       {4.9f, -4.9f, 0},
       box,
       -1},
      {"box through a thin box",
       Shape::box({0, -3, 0}, {1, 1, 1}),
       {0, 6, 0},
       Shape::box({0, 0, 0}, {1, 0.01f, 1}),
       2.495 / 6},
      {"sphere through a sphere",
       Shape::sphere({0, 0, -10}, 1),
       {0, 0, 20},
       Shape::sphere({0.5f, 0, 0}, 1),
       (10 - std::sqrt(4 - 0.25)) / 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t = engine::firstTouch(c.moving, c.delta, c.fixed);
    if (c.expected < 0) {
      EXPECT_FALSE(t.has_value());
      continue;
    }
    ASSERT_TRUE(t.has_value());
    EXPECT_NEAR(*t, c.expected, 1e-5);
  }
}

TEST(ShapeTest, RayDistances) {
  struct Case {
    const char* what;
    Shape shape;
    Vec3 origin, direction;
    float expected;  // negative: miss
  };
  const Case cases[] = {
      {"sphere ahead", Shape::sphere({0, 0, 10}, 1), {0, 0, 0}, {0, 0, 1}, 9},
      {"sphere behind", Shape::sphere({0, 0, -10}, 1), {0, 0, 0}, {0, 0, 1}, -1},
      {"sphere beside", Shape::sphere({2, 0, 10}, 1), {0, 0, 0}, {0, 0, 1}, -1},
      {"from inside a sphere", Shape::sphere({0, 0, 0}, 1), {0, 0.5f, 0}, {1, 0, 0}, 0},
      {"box face", Shape::box({0, 0, 5}, {2, 2, 2}), {0, 0, 0}, {0, 0, 1}, 4},
      {"box beyond the reach", Shape::box({0, 0, 25}, {2, 2, 2}), {0, 0, 0}, {0, 0, 1}, -1},
      {"parallel to a box outside it", Shape::box({0, 5, 5}, {2, 2, 2}), {0, 0, 0}, {0, 0, 1}, -1},
      {"box behind", Shape::box({0, 0, -5}, {2, 2, 2}), {0, 0, 0}, {0, 0, 1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the reach: the box centred at 25 has its near face at 24, beyond 20,
    // and is missed.
    const auto d = engine::rayDistance(c.shape, c.origin, c.direction, 20);
    if (c.expected < 0) {
      EXPECT_FALSE(d.has_value());
      continue;
    }
    ASSERT_TRUE(d.has_value());
    EXPECT_NEAR(*d, c.expected, 1e-5);
  }
}

}  // namespace
