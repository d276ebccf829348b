// The range along one particle's beam. Every particle of a step looks along
// nearly the same direction (their headings lie within the compass
// interval), so the filter takes one cosine and sine per step and turns them
// by each particle's small difference, then applies ray_range_to_map's
// operations, in its order, to that direction.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "estimation/basin_map.h"

namespace psse {

struct direction {
  double cos = 1, sin = 0;
};

// The largest turn `rotated` is exact enough for: twice the compass
// interval's half-width.
inline constexpr double small_turn_limit = 0.002;

// The direction of a + delta from that of a, for |delta| <= small_turn_limit:
// cos delta to its delta⁴ term and sin delta to its delta⁵ term, whose first
// omitted terms (below 1e-19 and 3e-23) lie far under an ulp of 1. The result
// is within a few ulps of cos(a + delta) and sin(a + delta) of the exact sum.
inline direction rotated(const direction& a, double delta) {
  const double d2 = delta * delta;
  const double c = 1 + d2 * (-0.5 + d2 * (1.0 / 24));
  const double s = delta * (1 + d2 * (-1.0 / 6 + d2 * (1.0 / 120)));
  return {a.cos * c - a.sin * s, a.sin * c + a.cos * s};
}

// The rounding error of the sum a + b, exactly (Knuth's two-sum; the build
// does not contract or reorder it).
inline double sum_error(double a, double b, double sum) {
  const double bb = sum - a;
  return (a - (sum - bb)) + (b - bb);
}

// The map as the beams read it: each wall with its direction, computed once.
struct beam_map {
  struct wall {
    double x1, y1, x2, y2, dx, dy;  // dx = x2 - x1, dy = y2 - y1
  };
  struct circle {
    double x, y, r;
  };

  beam_map() = default;
  explicit beam_map(const basin_map& map);

  std::vector<wall> walls;
  std::vector<circle> circles;
};

namespace beam_detail {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

inline double smaller(double a, double b) { return b < a ? b : a; }

inline void take_minimum(double& m, double v) {
  if (!(v >= m)) m = v;
}

inline double range_to_wall(const beam_map::wall& w, double x, double y, double c, double s) {
  const double ax = w.x1 - x, ay = w.y1 - y;
  const double A = ax * s - c * ay;
  const double B = c * (w.y2 - y) - (w.x2 - x) * s;
  const double C = ax * w.dy - w.dx * ay;
  const double E = c * w.dy - w.dx * s;
  if (!(A >= 0 && B >= 0 && C >= 0)) return infinity;
  if (!(E > 0)) return infinity;
  return C / E;
}

inline double value_if_ahead(double X, double Y, double x, double y, double c, double s) {
  if ((X - x) * c + (Y - y) * s >= 0) return std::sqrt((X - x) * (X - x) + (Y - y) * (Y - y));
  return infinity;
}

// ray_range_to_circle's line over a free coordinate f: (f, p) is (Y, X)
// for a steep beam and (X, Y) for a flat one.
inline double range_to_circle(const beam_map::circle& o, double x, double y, double c, double s) {
  const bool flat = std::fabs(s) < 0.01;
  const double f = flat ? x : y, p = flat ? y : x;
  const double df = flat ? c : s, dp = flat ? s : c;
  const double cf = flat ? o.x : o.y, cp = flat ? o.y : o.x;
  const double k = dp / df;
  const double g = p - f * k;
  const double h = k * k + 1;
  const double B = 2 * k * (g - cp) - 2 * cf;
  const double C = (g - cp) * (g - cp) + cf * cf - o.r * o.r;
  const double delta = B * B - 4 * h * C;
  if (delta < 0) return infinity;
  const double root = std::sqrt(delta);
  const double f1 = (-B - root) / (2 * h);
  const double p1 = k * f1 + g;
  const double f2 = (root - B) / (2 * h);
  const double p2 = k * f2 + g;
  if (flat) {
    return smaller(value_if_ahead(f1, p1, x, y, c, s), value_if_ahead(f2, p2, x, y, c, s));
  }
  return smaller(value_if_ahead(p1, f1, x, y, c, s), value_if_ahead(p2, f2, x, y, c, s));
}

}  // namespace beam_detail

// The range from (x, y) along the unit direction u to the map; +infinity
// when the beam meets nothing. With u = (cos θ, sin θ) it is
// ray_range_to_map(x, y, θ, map) to the bit.
inline double beam_range(const beam_map& map, double x, double y, const direction& u) {
  double to_walls = beam_detail::infinity;
  for (const beam_map::wall& w : map.walls) {
    beam_detail::take_minimum(to_walls, beam_detail::range_to_wall(w, x, y, u.cos, u.sin));
  }
  double to_circles = beam_detail::infinity;
  for (const beam_map::circle& o : map.circles) {
    beam_detail::take_minimum(to_circles, beam_detail::range_to_circle(o, x, y, u.cos, u.sin));
  }
  return to_circles <= to_walls ? to_circles : to_walls;
}

// beam_range for n beams, ranges[i] from (x[i], y[i]) along (cos[i],
// sin[i]), each to the bit what beam_range gives. Two beams at a time in a
// vector register where the processor has one: every lane takes the same
// operations in the same order, and the choices are made by masks.
void beam_ranges(const beam_map& map, std::size_t n, const double* x, const double* y,
                 const double* cos, const double* sin, double* ranges);

}  // namespace psse
