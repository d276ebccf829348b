// Basins and random draws shared by the estimation tests.
#pragma once

#include <cmath>
#include <limits>
#include <random>

#include "estimation/basin_map.h"
#include "interval/interval.h"

namespace psse::test_support {

inline constexpr double eps = std::numeric_limits<double>::epsilon();

// Corners (0, 0), (10, 0), (10, 10), (0, 10); counter-clockwise walls are
// seen from inside, clockwise ones from outside only.
inline basin_map square_basin(bool counter_clockwise = true) {
  basin_map map;
  if (counter_clockwise) {
    map.add_wall(0, 0, 10, 0);
    map.add_wall(10, 0, 10, 10);
    map.add_wall(10, 10, 0, 10);
    map.add_wall(0, 10, 0, 0);
  } else {
    map.add_wall(0, 0, 0, 10);
    map.add_wall(0, 10, 10, 10);
    map.add_wall(10, 10, 10, 0);
    map.add_wall(10, 0, 0, 0);
  }
  return map;
}

// A non-convex basin (an L with a slanted wall), listed counter-clockwise,
// with two circular obstacles in the open part. Every point of the L outside
// the circles sees a wall or a circle in every direction.
inline basin_map l_shaped_basin() {
  basin_map map;
  const double corners[][2] = {{0, 0}, {20, 0}, {20, 8}, {12, 10}, {10, 20}, {0, 20}};
  constexpr int n = 6;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    map.add_wall(corners[i][0], corners[i][1], corners[j][0], corners[j][1]);
  }
  map.add_circle(5, 5, 1.5);
  map.add_circle(4, 14, 2);
  return map;
}

// Inside the L of l_shaped_basin, away from its walls and circles.
inline bool inside_l_shaped_basin(double x, double y) {
  const bool in_l =
      (x > 0.5 && x < 19.5 && y > 0.5 && y < 7.5) || (x > 0.5 && x < 9.5 && y > 0.5 && y < 19.5);
  const bool clear_of_circles = std::hypot(x - 5, y - 5) > 2 && std::hypot(x - 4, y - 14) > 2.5;
  return in_l && clear_of_circles;
}

inline double uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Spreads widths over many orders of magnitude.
inline double log_uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::exp(uniform(rng, std::log(lo), std::log(hi)));
}

// [v - a, v + b] with both margins drawn log-uniformly in [lo, hi].
inline interval around(std::mt19937_64& rng, double v, double lo, double hi) {
  return interval(v - log_uniform(rng, lo, hi), v + log_uniform(rng, lo, hi));
}

// There is no outward rounding: a bound may land a few ulps of the
// problem's scale inside the exact one.
inline bool holds_up_to_rounding(const interval& I, double v, double scale) {
  if (I.empty) return false;
  const double tol = 16 * eps * scale;
  return I.inf - tol <= v && v <= I.sup + tol;
}

// Contractors assign intersections, so the new value lies within the old
// one exactly.
inline bool within(const interval& narrowed, const interval& original) {
  if (narrowed.empty) return true;
  return !original.empty && original.inf <= narrowed.inf && narrowed.sup <= original.sup;
}

}  // namespace psse::test_support
