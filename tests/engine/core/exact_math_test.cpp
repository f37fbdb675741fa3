// The engine's own sine, cosine and tangent: the same bits on every platform, and as accurate
// as the C library's for the floats the game keeps.
#include "engine/core/exact_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/core/math.h"

namespace {

namespace exact = engine::exact;

// How many floats apart two finite floats are.
std::int64_t ulpsApart(float a, float b) {
  const auto ordered = [](float f) {
    const auto bits = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(f));
    return bits < 0 ? std::int64_t{std::numeric_limits<std::int32_t>::min()} - bits : bits;
  };
  return std::llabs(ordered(a) - ordered(b));
}

// Every float angle that the game's degrees make (rotations, spins, fields of view: the half
// angle in radians, as Quat::axisAngle and the camera compute it), and a dense sweep.
std::vector<float> angles() {
  std::vector<float> out;
  for (int quarterDegree = -4 * 1440; quarterDegree <= 4 * 1440; ++quarterDegree) {
    const float deg = static_cast<float>(quarterDegree) / 4.0f;
    out.push_back(deg * 3.14159265358979f / 360.0f);
  }
  for (float x = -100.0f; x <= 100.0f; x += 0.0007f) out.push_back(x);
  for (float x = 1e-8f; x < 1.0f; x *= 1.01f) {
    out.push_back(x);
    out.push_back(-x);
  }
  return out;
}

struct FunctionCase {
  const char* name;
  float (*ours)(float);
  double (*reference)(double);
  float limit;  // |x| the case covers
};
const FunctionCase kFunctions[] = {
    {"sin", [](float x) { return exact::sin(x); }, [](double x) { return std::sin(x); }, 1e9f},
    {"cos", [](float x) { return exact::cos(x); }, [](double x) { return std::cos(x); }, 1e9f},
    // The camera's half field of view: well inside a quarter turn.
    {"tan", [](float x) { return exact::tan(x); }, [](double x) { return std::tan(x); }, 1.5f},
};

TEST(ExactMath, WithinAnUlpOfTheCorrectlyRoundedFloat) {
  for (const FunctionCase& f : kFunctions) {
    std::size_t checked = 0, exactlyRounded = 0;
    for (const float x : angles()) {
      if (std::fabs(x) > f.limit) continue;
      const auto expected = static_cast<float>(f.reference(static_cast<double>(x)));
      const float got = f.ours(x);
      ASSERT_LE(ulpsApart(got, expected), 1) << f.name << "(" << x << ")";
      ++checked;
      exactlyRounded += got == expected;
    }
    // One ulp is the allowance; in practice the double result rounds to the same float.
    EXPECT_GE(static_cast<double>(exactlyRounded), 0.9999 * static_cast<double>(checked)) << f.name;
  }
}

TEST(ExactMath, DoublesCloseToTheCLibrarysAcrossManyTurns) {
  for (double x = -2e5; x <= 2e5; x += 0.37) {
    const exact::SinCos sc = exact::sinCos(x);
    ASSERT_NEAR(sc.sin, std::sin(x), 2e-15) << x;
    ASSERT_NEAR(sc.cos, std::cos(x), 2e-15) << x;
  }
}

TEST(ExactMath, KeepsTheSymmetriesAndTheExactPoints) {
  EXPECT_EQ(exact::sin(0.0), 0.0);
  EXPECT_EQ(exact::cos(0.0), 1.0);
  EXPECT_EQ(exact::tan(0.0f), 0.0f);
  for (const float x : angles()) {
    ASSERT_EQ(exact::sin(-x), -exact::sin(x)) << x;
    ASSERT_EQ(exact::cos(-x), exact::cos(x)) << x;
    const exact::SinCos sc = exact::sinCos(static_cast<double>(x));
    ASSERT_NEAR(sc.sin * sc.sin + sc.cos * sc.cos, 1.0, 4e-16) << x;
  }
}

TEST(ExactMath, RotationsTurnWhereTheyShould) {
  struct Case {
    engine::Vec3 axis;
    float degrees;
    engine::Vec3 from, to;
  };
  const Case cases[] = {
      {{0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},        {{0, 0, 1}, 180, {1, 0, 0}, {-1, 0, 0}},
      {{0, 1, 0}, 90, {0, 0, 1}, {1, 0, 0}},        {{1, 0, 0}, -90, {0, 1, 0}, {0, 0, -1}},
      {{0, 0, 2}, 720, {0.5f, 0, 0}, {0.5f, 0, 0}}, {{1, 1, 1}, 120, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    const engine::Vec3 got = engine::Quat::axisAngle(c.axis, c.degrees).rotate(c.from);
    EXPECT_NEAR(got.x, c.to.x, 1e-6f) << c.degrees;
    EXPECT_NEAR(got.y, c.to.y, 1e-6f) << c.degrees;
    EXPECT_NEAR(got.z, c.to.z, 1e-6f) << c.degrees;
  }
}

}  // namespace
