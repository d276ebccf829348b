#include "interval/sine_cache.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "interval/interval.h"

namespace psse {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Every value is std::sin's, to the bit: repeated arguments, more distinct
// ones than the cache holds, and -0 after 0 (the cache starts with the sine
// of 0, and -0 equals 0 but its sine is -0).
TEST(SineCache, GivesTheBitsOfStdSin) {
  sine_cache cache;
  for (const double a : {0.0, -0.0, 0.7, 0.7, 1.1, -2.5, 3.0, 4.0, 0.7, -0.0, 1e-300, 0.0}) {
    EXPECT_EQ(bits(cached_sin(cache, a)), bits(std::sin(a))) << a;
  }
}

// The interval sine and cosine through a cache equal the plain ones, for
// narrow headings around the circle, a point, a whole turn and the empty
// interval.
TEST(SineCache, IntervalSineAndCosineMatchThePlainOnes) {
  interval_sine_cache for_sin, for_cos;
  const interval cases[] = {interval(0.699, 0.701), interval(-3.1, -3.09),  interval(1.57, 1.58),
                            interval(4.7, 4.72),    interval(0.699, 0.701), interval(-0.001, 0),
                            interval(2.0),          interval(-1, 7),        interval()};
  for (const interval& X : cases) {
    const interval s = sin(X, for_sin), c = cos(X, for_cos);
    EXPECT_EQ(s.empty, sin(X).empty) << X;
    EXPECT_EQ(c.empty, cos(X).empty) << X;
    if (s.empty) continue;
    EXPECT_EQ(bits(s.inf), bits(sin(X).inf)) << X;
    EXPECT_EQ(bits(s.sup), bits(sin(X).sup)) << X;
    EXPECT_EQ(bits(c.inf), bits(cos(X).inf)) << X;
    EXPECT_EQ(bits(c.sup), bits(cos(X).sup)) << X;
  }
}

}  // namespace
}  // namespace psse
