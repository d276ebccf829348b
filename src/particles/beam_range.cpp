#include "particles/beam_range.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)

namespace {

// The operations of beam_detail on two lanes; `keep ? a : b` by masks.
__m128d chosen(__m128d keep, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(keep, a), _mm_andnot_pd(keep, b));
}

const __m128d infinity2 = _mm_set1_pd(beam_detail::infinity);

// take_minimum: m keeps its value only against a value greater or equal.
__m128d minimum_taken(__m128d m, __m128d v) { return chosen(_mm_cmpge_pd(v, m), m, v); }

// The walls a beam can meet face it (E > 0); beams of one step share
// nearly one direction, so a wall that faces neither lane is skipped whole,
// and the division is made only where a lane meets the wall.
__m128d range_to_wall(const beam_map::wall& w, __m128d x, __m128d y, __m128d c, __m128d s) {
  const __m128d dx = _mm_set1_pd(w.dx), dy = _mm_set1_pd(w.dy);
  const __m128d zero = _mm_setzero_pd();
  const __m128d E = _mm_sub_pd(_mm_mul_pd(c, dy), _mm_mul_pd(dx, s));
  const __m128d facing = _mm_cmpgt_pd(E, zero);
  if (_mm_movemask_pd(facing) == 0) return infinity2;
  const __m128d ax = _mm_sub_pd(_mm_set1_pd(w.x1), x), ay = _mm_sub_pd(_mm_set1_pd(w.y1), y);
  const __m128d A = _mm_sub_pd(_mm_mul_pd(ax, s), _mm_mul_pd(c, ay));
  const __m128d B = _mm_sub_pd(_mm_mul_pd(c, _mm_sub_pd(_mm_set1_pd(w.y2), y)),
                               _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(w.x2), x), s));
  const __m128d C = _mm_sub_pd(_mm_mul_pd(ax, dy), _mm_mul_pd(dx, ay));
  const __m128d hit = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(A, zero), _mm_cmpge_pd(B, zero)),
                                 _mm_and_pd(_mm_cmpge_pd(C, zero), facing));
  if (_mm_movemask_pd(hit) == 0) return infinity2;
  return chosen(hit, _mm_div_pd(C, E), infinity2);
}

__m128d value_if_ahead(__m128d X, __m128d Y, __m128d x, __m128d y, __m128d c, __m128d s) {
  const __m128d ex = _mm_sub_pd(X, x), ey = _mm_sub_pd(Y, y);
  const __m128d ahead =
      _mm_cmpge_pd(_mm_add_pd(_mm_mul_pd(ex, c), _mm_mul_pd(ey, s)), _mm_setzero_pd());
  return chosen(ahead, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey))), infinity2);
}

// smaller(a, b): b where b < a.
__m128d smaller(__m128d a, __m128d b) { return chosen(_mm_cmplt_pd(b, a), b, a); }

__m128d range_to_circle(const beam_map::circle& o, __m128d x, __m128d y, __m128d c, __m128d s) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d flat = _mm_cmplt_pd(_mm_andnot_pd(sign, s), _mm_set1_pd(0.01));
  const __m128d ox = _mm_set1_pd(o.x), oy = _mm_set1_pd(o.y);
  const __m128d f = chosen(flat, x, y), p = chosen(flat, y, x);
  const __m128d df = chosen(flat, c, s), dp = chosen(flat, s, c);
  const __m128d cf = chosen(flat, ox, oy), cp = chosen(flat, oy, ox);
  const __m128d k = _mm_div_pd(dp, df);
  const __m128d g = _mm_sub_pd(p, _mm_mul_pd(f, k));
  const __m128d h = _mm_add_pd(_mm_mul_pd(k, k), _mm_set1_pd(1));
  const __m128d two = _mm_set1_pd(2);
  const __m128d g_cp = _mm_sub_pd(g, cp);
  const __m128d B = _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(two, k), g_cp), _mm_mul_pd(two, cf));
  const __m128d C =
      _mm_sub_pd(_mm_add_pd(_mm_mul_pd(g_cp, g_cp), _mm_mul_pd(cf, cf)), _mm_set1_pd(o.r * o.r));
  const __m128d delta = _mm_sub_pd(_mm_mul_pd(B, B), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(4), h), C));
  const __m128d meet = _mm_cmpge_pd(delta, _mm_setzero_pd());
  // Most beams pass the circles by.
  if (_mm_movemask_pd(meet) == 0) return infinity2;
  const __m128d root = _mm_sqrt_pd(delta);
  const __m128d minus_B = _mm_xor_pd(B, sign);
  const __m128d two_h = _mm_mul_pd(two, h);
  const __m128d f1 = _mm_div_pd(_mm_sub_pd(minus_B, root), two_h);
  const __m128d p1 = _mm_add_pd(_mm_mul_pd(k, f1), g);
  const __m128d f2 = _mm_div_pd(_mm_sub_pd(root, B), two_h);
  const __m128d p2 = _mm_add_pd(_mm_mul_pd(k, f2), g);
  const __m128d X1 = chosen(flat, f1, p1), Y1 = chosen(flat, p1, f1);
  const __m128d X2 = chosen(flat, f2, p2), Y2 = chosen(flat, p2, f2);
  const __m128d nearer =
      smaller(value_if_ahead(X1, Y1, x, y, c, s), value_if_ahead(X2, Y2, x, y, c, s));
  // delta < 0, or NaN, meets nothing, as beam_detail's `delta < 0` test
  // lets NaN through to the same infinity by its comparisons.
  return chosen(meet, nearer, infinity2);
}

}  // namespace

void beam_ranges(const beam_map& map, std::size_t n, const double* x, const double* y,
                 const double* cos, const double* sin, double* ranges) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d px = _mm_loadu_pd(x + i), py = _mm_loadu_pd(y + i);
    const __m128d c = _mm_loadu_pd(cos + i), s = _mm_loadu_pd(sin + i);
    __m128d to_walls = infinity2;
    for (const beam_map::wall& w : map.walls) {
      to_walls = minimum_taken(to_walls, range_to_wall(w, px, py, c, s));
    }
    __m128d to_circles = infinity2;
    for (const beam_map::circle& o : map.circles) {
      to_circles = minimum_taken(to_circles, range_to_circle(o, px, py, c, s));
    }
    _mm_storeu_pd(ranges + i, chosen(_mm_cmple_pd(to_circles, to_walls), to_circles, to_walls));
  }
  for (; i < n; ++i) ranges[i] = beam_range(map, x[i], y[i], {cos[i], sin[i]});
}

#else

void beam_ranges(const beam_map& map, std::size_t n, const double* x, const double* y,
                 const double* cos, const double* sin, double* ranges) {
  for (std::size_t i = 0; i < n; ++i) ranges[i] = beam_range(map, x[i], y[i], {cos[i], sin[i]});
}

#endif

}  // namespace psse
