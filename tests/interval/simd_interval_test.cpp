// The lane operations against the scalar ones on every pair of intervals
// whose bounds are drawn from the values the case splits and the rules of
// the arithmetic turn on: infinities, signed zeros, NaN, both orders of the
// bounds. Each lane type this processor has; the others are skipped.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "interval/interval.h"
#include "interval/simd_interval_lanes.h"

namespace psse {
namespace {

#if defined(__x86_64__)

using lane_ops_fn = void (*)(const double*, const double*, const double*, const double*, int,
                             double*);

// The compiler may swap the operands of a sum or a product, which decides
// a NaN's sign: a NaN is any NaN.
bool same_bound(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

struct case_table {
  std::vector<double> xi, xs, yi, ys;
};

case_table every_pair() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double bounds[] = {-inf, -3, -1, -0.0, 0.0, 0.5, 2, inf, std::nan("")};
  case_table t;
  for (const double a : bounds) {
    for (const double b : bounds) {
      for (const double c : bounds) {
        for (const double d : bounds) {
          t.xi.push_back(a), t.xs.push_back(b), t.yi.push_back(c), t.ys.push_back(d);
        }
      }
    }
  }
  while (t.xi.size() % 8 != 0)
    t.xi.push_back(1), t.xs.push_back(1), t.yi.push_back(1), t.ys.push_back(1);
  return t;
}

interval bounds_of(double inf, double sup) {
  interval I;
  I.inf = inf, I.sup = sup, I.empty = false;
  return I;
}

void expect_scalar_bits(lane_ops_fn lane_ops) {
  const case_table t = every_pair();
  const int n = static_cast<int>(t.xi.size());
  std::vector<double> out(static_cast<std::size_t>(n) * test_support::lane_outputs);
  lane_ops(t.xi.data(), t.xs.data(), t.yi.data(), t.ys.data(), n, out.data());
  for (int k = 0; k < n; ++k) {
    const interval X = bounds_of(t.xi[k], t.xs[k]), Y = bounds_of(t.yi[k], t.ys[k]);
    const interval product = mul_nonempty(X, Y), sum = add_nonempty(X, Y);
    const interval meet = intersect_nonempty(X, Y);
    const double* got = &out[static_cast<std::size_t>(k) * test_support::lane_outputs];
    const auto where = [&] { return ::testing::Message() << "X = " << X << " Y = " << Y; };
    EXPECT_TRUE(same_bound(got[0], product.inf) && same_bound(got[1], product.sup))
        << where() << ": product " << got[0] << ", " << got[1] << " for " << product;
    EXPECT_TRUE(same_bound(got[2], sum.inf) && same_bound(got[3], sum.sup))
        << where() << ": sum " << got[2] << ", " << got[3] << " for " << sum;
    EXPECT_EQ(got[6] != 0, meet.empty) << where();
    if (!meet.empty) {
      EXPECT_TRUE(same_bound(got[4], meet.inf) && same_bound(got[5], meet.sup))
          << where() << ": meet " << got[4] << ", " << got[5] << " for " << meet;
    }
  }
}

TEST(LaneIntervals, Sse2GivesTheScalarBits) { expect_scalar_bits(test_support::lane_ops_sse2); }

TEST(LaneIntervals, Avx2GivesTheScalarBits) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2";
  expect_scalar_bits(test_support::lane_ops_avx2);
}

TEST(LaneIntervals, Avx512GivesTheScalarBits) {
  if (!__builtin_cpu_supports("avx512f")) GTEST_SKIP() << "this processor has no AVX-512F";
  expect_scalar_bits(test_support::lane_ops_avx512);
}

#endif

}  // namespace
}  // namespace psse
