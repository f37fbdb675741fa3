#pragma once

// Sine, cosine and tangent computed from + - * / on doubles only, so that they give the same
// bits on every platform that does IEEE arithmetic: the C library's own (glibc's, musl's in
// the web build) differ in the last bit here and there, and the rotations and the pointer's
// ray that they feed decide where the blade cuts. Each result, rounded to a float, is within
// an ulp of the true value (almost always the correctly rounded float) for arguments up to
// some 1e5 radians (2^20 quarter turns); further out the reduction to a quarter turn loses bits of
// the argument.

#include <cstdint>

namespace engine::exact {

namespace detail {

// pi/2 in three parts: the first two hold 33 bits each (their low bits are zero), so k times
// them is exact for any k under 2^20, and the reduction keeps about 119 bits of pi/2.
inline constexpr double kHalfPi1 = 1.57079632673412561417e+00;  // the first 33 bits
inline constexpr double kHalfPi2 = 6.07710050630396597660e-11;  // the next 33
inline constexpr double kHalfPi3 = 2.02226624879595063154e-21;  // the rest, rounded
inline constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// x - k pi/2 for the whole k nearest to x times 2/pi; the quarter turn k mod 4.
struct Reduced {
  double r;
  int quarter;
};
constexpr Reduced reduce(double x) {
  const double scaled = x * kTwoOverPi;
  // Nearest whole number, by conversion (which truncates toward zero) after adding a half
  // with the sign of the value.
  const auto k = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  const auto kd = static_cast<double>(k);
  const double r = ((x - kd * kHalfPi1) - kd * kHalfPi2) - kd * kHalfPi3;
  return {r, static_cast<int>(k & 3)};
}

// Taylor series on |r| <= pi/4 (and a little more), in Horner's form: the first term left
// out is under 1e-19 of the value there.
constexpr double sinSeries(double r) {
  const double r2 = r * r;
  double s = 1.0 / 355687428096000.0;   // 1/17!
  s = -1.0 / 1307674368000.0 + r2 * s;  // 1/15!
  s = 1.0 / 6227020800.0 + r2 * s;      // 1/13!
  s = -1.0 / 39916800.0 + r2 * s;       // 1/11!
  s = 1.0 / 362880.0 + r2 * s;          // 1/9!
  s = -1.0 / 5040.0 + r2 * s;           // 1/7!
  s = 1.0 / 120.0 + r2 * s;             // 1/5!
  s = -1.0 / 6.0 + r2 * s;              // 1/3!
  return r + r * (r2 * s);
}
constexpr double cosSeries(double r) {
  const double r2 = r * r;
  double c = -1.0 / 6402373705728000.0;  // 1/18!
  c = 1.0 / 20922789888000.0 + r2 * c;   // 1/16!
  c = -1.0 / 87178291200.0 + r2 * c;     // 1/14!
  c = 1.0 / 479001600.0 + r2 * c;        // 1/12!
  c = -1.0 / 3628800.0 + r2 * c;         // 1/10!
  c = 1.0 / 40320.0 + r2 * c;            // 1/8!
  c = -1.0 / 720.0 + r2 * c;             // 1/6!
  c = 1.0 / 24.0 + r2 * c;               // 1/4!
  c = -0.5 + r2 * c;                     // 1/2!
  return 1.0 + r2 * c;
}

}  // namespace detail

// The sine and the cosine of x (radians) together.
struct SinCos {
  double sin, cos;
};
constexpr SinCos sinCos(double x) {
  const detail::Reduced q = detail::reduce(x);
  const double s = detail::sinSeries(q.r);
  const double c = detail::cosSeries(q.r);
  switch (q.quarter) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

constexpr double sin(double x) {
  return sinCos(x).sin;
}
constexpr double cos(double x) {
  return sinCos(x).cos;
}
constexpr double tan(double x) {
  const SinCos sc = sinCos(x);
  return sc.sin / sc.cos;
}

constexpr float sin(float x) {
  return static_cast<float>(sin(static_cast<double>(x)));
}
constexpr float cos(float x) {
  return static_cast<float>(cos(static_cast<double>(x)));
}
constexpr float tan(float x) {
  return static_cast<float>(tan(static_cast<double>(x)));
}

}  // namespace engine::exact
