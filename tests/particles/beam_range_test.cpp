#include "particles/beam_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "estimation/range_geometry.h"
#include "estimation/test_basins.h"
#include "particles/basin_scenario.h"

namespace psse {
namespace {

using test_support::uniform;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

direction exact_direction(double theta) { return {std::cos(theta), std::sin(theta)}; }

TEST(ParticleBeamRange, ExactDirectionIsTheMapRangeToTheBit) {
  std::mt19937_64 rng(21);
  for (const basin_map& map : {test_support::bundled_basin(), test_support::l_shaped_basin()}) {
    const beam_map beams(map);
    for (int k = 0; k < 200000; ++k) {
      // Inside and around the basin, the pillars' insides included, and
      // some beams within a hundredth of flat, where the circles' solution
      // changes its free coordinate.
      const double x = uniform(rng, -1, 21), y = uniform(rng, -1, 21);
      double theta = uniform(rng, -4, 4);
      if (k % 8 == 0) theta = (k % 16 == 0 ? 0 : pi) + uniform(rng, -0.012, 0.012);
      if (k % 50 == 0) theta = (k % 100 == 0 ? half_pi : -pi);
      const double expected = ray_range_to_map(x, y, theta, map);
      const double got = beam_range(beams, x, y, exact_direction(theta));
      ASSERT_EQ(bits(got), bits(expected)) << x << " " << y << " " << theta;
    }
  }
}

TEST(ParticleBeamRange, RangesOfManyBeamsAreEachBeamsToTheBit) {
  // Odd counts leave a beam outside the pairs; flat and steep beams, beams
  // from inside the pillar and from outside the basin, walls behind and
  // ahead, side by side in one pair.
  std::mt19937_64 rng(24);
  for (const basin_map& map : {test_support::bundled_basin(), test_support::l_shaped_basin()}) {
    const beam_map beams(map);
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{256}}) {
      for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> x(n), y(n), c(n), s(n), ranges(n, -1);
        for (std::size_t i = 0; i < n; ++i) {
          x[i] = uniform(rng, -1, 21);
          y[i] = uniform(rng, -1, 21);
          double theta = uniform(rng, -4, 4);
          if (i % 3 == 1) theta = (trial % 2 ? 0 : pi) + uniform(rng, -0.012, 0.012);
          c[i] = std::cos(theta);
          s[i] = std::sin(theta);
        }
        beam_ranges(beams, n, x.data(), y.data(), c.data(), s.data(), ranges.data());
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(bits(ranges[i]), bits(beam_range(beams, x[i], y[i], {c[i], s[i]})))
              << n << " " << i << ": " << x[i] << " " << y[i] << " " << c[i] << " " << s[i];
        }
      }
    }
  }
}

TEST(ParticleBeamRange, RotatedDirectionIsWithinAFewUlps) {
  std::mt19937_64 rng(22);
  for (int k = 0; k < 100000; ++k) {
    const double a = uniform(rng, -4, 4), delta = uniform(rng, -small_turn_limit, small_turn_limit);
    const direction u = rotated(exact_direction(a), delta);
    const long double exact = static_cast<long double>(a) + delta;
    // cos a and sin a are each within half an ulp, and the turn adds a few.
    EXPECT_NEAR(u.cos, static_cast<double>(std::cos(exact)), 4e-16) << a << " " << delta;
    EXPECT_NEAR(u.sin, static_cast<double>(std::sin(exact)), 4e-16) << a << " " << delta;
  }
}

TEST(ParticleBeamRange, RotatedDirectionGivesTheMapRangeClosely) {
  std::mt19937_64 rng(23);
  const basin_map map = test_support::bundled_basin();
  const beam_map beams(map);
  for (int k = 0; k < 200000; ++k) {
    const double x = uniform(rng, 0.01, 9.99), y = uniform(rng, 0.01, 9.99);
    const double a = uniform(rng, -4, 4), delta = uniform(rng, -small_turn_limit, small_turn_limit);
    const double expected = ray_range_to_map(x, y, a + delta, map);
    const double got = beam_range(beams, x, y, rotated(exact_direction(a), delta));
    const double to_circle =
        ray_range_to_circles(x, y, a + delta, map.circle_x, map.circle_y, map.circle_r);
    // A direction off by a few ulps moves a wall's range by as many ulps
    // over the cosine of the incidence. The circle's solution over y
    // divides by the sine s and its x cancels k f against g, k = cos/sin:
    // its rounding grows as 1/|s|³ on beams within 0.6 rad of flat.
    double tolerance = 1e-12 * expected;
    if (to_circle <= expected) {
      const double s = std::fabs(std::sin(a + delta));
      tolerance = 1e-11 / (s < 0.01 ? 1 : std::min(1.0, s * s * s));
    }
    ASSERT_NEAR(got, expected, tolerance) << x << " " << y << " " << a << " " << delta;
  }
}

TEST(ParticleBeamRange, SumErrorIsTheExactRoundingError) {
  // 1 + 2^-60 rounds to 1, losing 2^-60; 0.1 + 0.2 is 0.30000000000000004.
  EXPECT_EQ(sum_error(1, 0x1p-60, 1), 0x1p-60);
  const double s = 0.1 + 0.2;
  const long double exact = static_cast<long double>(0.1) + static_cast<long double>(0.2);
  EXPECT_EQ(static_cast<long double>(sum_error(0.1, 0.2, s)), exact - s);
}

}  // namespace
}  // namespace psse
