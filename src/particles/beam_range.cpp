#include "particles/beam_range.h"

#include "particles/double_pair.h"

namespace psse {

beam_map::beam_map(const basin_map& map) {
  for (int i = 0; i < map.wall_count(); ++i) {
    const double x1 = map.wall_x1[i], y1 = map.wall_y1[i];
    const double x2 = map.wall_x2[i], y2 = map.wall_y2[i];
    walls.push_back({x1, y1, x2, y2, x2 - x1, y2 - y1});
  }
  for (int i = 0; i < map.circle_count(); ++i) {
    circles.push_back({map.circle_x[i], map.circle_y[i], map.circle_r[i]});
  }
}

namespace {

// beam_detail's operations on two beams, in its order.

// take_minimum: m keeps its value only against a value greater or equal.
double_pair minimum_taken(double_pair m, double_pair v) { return chosen(v >= m, m, v); }

// The walls a beam can meet face it (E > 0); the beams of one step share
// nearly one direction, so a wall that faces neither beam is passed whole,
// and the division is made only where a beam meets the wall.
double_pair range_to_wall(const beam_map::wall& w, double_pair x, double_pair y, double_pair c,
                          double_pair s) {
  const double_pair infinity = pair_of(beam_detail::infinity), zero = pair_of(0);
  const double_pair dx = pair_of(w.dx), dy = pair_of(w.dy);
  const double_pair E = c * dy - dx * s;
  const pair_mask facing = E > zero;
  if (lanes_set(facing) == 0) return infinity;
  const double_pair ax = pair_of(w.x1) - x, ay = pair_of(w.y1) - y;
  const double_pair A = ax * s - c * ay;
  const double_pair B = c * (pair_of(w.y2) - y) - (pair_of(w.x2) - x) * s;
  const double_pair C = ax * dy - dx * ay;
  const pair_mask hit = (A >= zero) & (B >= zero) & (C >= zero) & facing;
  if (lanes_set(hit) == 0) return infinity;
  return chosen(hit, C / E, infinity);
}

double_pair value_if_ahead(double_pair X, double_pair Y, double_pair x, double_pair y,
                           double_pair c, double_pair s) {
  const double_pair ex = X - x, ey = Y - y;
  return chosen(ex * c + ey * s >= pair_of(0), sqrt(ex * ex + ey * ey),
                pair_of(beam_detail::infinity));
}

// smaller(a, b): b where b < a.
double_pair smaller(double_pair a, double_pair b) { return chosen(b < a, b, a); }

// The range to a circle along the line p = g + k f over a free coordinate
// f, as ray_range_to_circle solves it: (f, p) is (X, Y) for a flat beam and
// (Y, X) for a steep one, and so are (df, dp) and the centre (cf, cp).
// `flat` tells in which lanes (f, p) is (X, Y).
double_pair range_along(pair_mask flat, double_pair f, double_pair p, double_pair df,
                        double_pair dp, double_pair cf, double_pair cp, double r, double_pair x,
                        double_pair y, double_pair c, double_pair s) {
  const double_pair infinity = pair_of(beam_detail::infinity), two = pair_of(2);
  const double_pair k = dp / df;
  const double_pair g = p - f * k;
  const double_pair h = k * k + pair_of(1);
  const double_pair B = two * k * (g - cp) - two * cf;
  const double_pair C = (g - cp) * (g - cp) + cf * cf - pair_of(r * r);
  const double_pair delta = B * B - pair_of(4) * h * C;
  // delta < 0 meets nothing; a NaN delta reaches the same infinity through
  // beam_detail's comparisons. Most beams pass the circles by.
  const pair_mask meet = delta >= pair_of(0);
  if (lanes_set(meet) == 0) return infinity;
  const double_pair root = sqrt(delta);
  const double_pair f1 = (-B - root) / (two * h);
  const double_pair p1 = k * f1 + g;
  const double_pair f2 = (root - B) / (two * h);
  const double_pair p2 = k * f2 + g;
  const double_pair nearer =
      smaller(value_if_ahead(chosen(flat, f1, p1), chosen(flat, p1, f1), x, y, c, s),
              value_if_ahead(chosen(flat, f2, p2), chosen(flat, p2, f2), x, y, c, s));
  return chosen(meet, nearer, infinity);
}

double_pair range_to_circle(const beam_map::circle& o, double_pair x, double_pair y, double_pair c,
                            double_pair s) {
  const pair_mask flat = fabs(s) < pair_of(0.01);
  const double_pair ox = pair_of(o.x), oy = pair_of(o.y);
  // The beams of a step share their kind but near 0.01, so the pairs'
  // coordinates are mixed lane by lane only there.
  switch (lanes_set(flat)) {
    case 0:
      return range_along(flat, y, x, s, c, oy, ox, o.r, x, y, c, s);
    case 3:
      return range_along(flat, x, y, c, s, ox, oy, o.r, x, y, c, s);
    default:
      return range_along(flat, chosen(flat, x, y), chosen(flat, y, x), chosen(flat, c, s),
                         chosen(flat, s, c), chosen(flat, ox, oy), chosen(flat, oy, ox), o.r, x, y,
                         c, s);
  }
}

}  // namespace

void beam_ranges(const beam_map& map, std::size_t n, const double* x, const double* y,
                 const double* cos, const double* sin, double* ranges) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const double_pair px = load_pair(x + i), py = load_pair(y + i);
    const double_pair c = load_pair(cos + i), s = load_pair(sin + i);
    double_pair to_walls = pair_of(beam_detail::infinity);
    for (const beam_map::wall& w : map.walls) {
      to_walls = minimum_taken(to_walls, range_to_wall(w, px, py, c, s));
    }
    double_pair to_circles = pair_of(beam_detail::infinity);
    for (const beam_map::circle& o : map.circles) {
      to_circles = minimum_taken(to_circles, range_to_circle(o, px, py, c, s));
    }
    store_pair(ranges + i, chosen(to_circles <= to_walls, to_circles, to_walls));
  }
  for (; i < n; ++i) ranges[i] = beam_range(map, x[i], y[i], {cos[i], sin[i]});
}

}  // namespace psse
