// Two doubles side by side, one SSE2 register on x86-64 and a plain pair
// elsewhere, with the few lane-by-lane operations the filter's loops use.
// Each lane rounds as a scalar double would, so both forms give the same
// bits (PSSE_PLAIN_PAIRS builds the plain form anywhere, to compare);
// choices are made by masks, without branches on the values.
#pragma once

#include <cmath>

#if defined(__SSE2__) && !defined(PSSE_PLAIN_PAIRS)
#include <emmintrin.h>
#endif

namespace psse {

#if defined(__SSE2__) && !defined(PSSE_PLAIN_PAIRS)

struct double_pair {
  __m128d v;
};
// All ones in a lane where a comparison holds.
struct pair_mask {
  __m128d v;
};

inline double_pair pair_of(double a) { return {_mm_set1_pd(a)}; }
inline double_pair pair_of(double lane0, double lane1) { return {_mm_set_pd(lane1, lane0)}; }
inline double_pair load_pair(const double* p) { return {_mm_loadu_pd(p)}; }
// p[0] in lane 0, `fill` in lane 1.
inline double_pair load_first(const double* p, double fill) { return {_mm_set_pd(fill, p[0])}; }
inline void store_pair(double* p, double_pair a) { _mm_storeu_pd(p, a.v); }
inline void store_first(double* p, double_pair a) { _mm_store_sd(p, a.v); }
inline double lane0(double_pair a) { return _mm_cvtsd_f64(a.v); }
inline double lane1(double_pair a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }

inline double_pair operator+(double_pair a, double_pair b) { return {_mm_add_pd(a.v, b.v)}; }
inline double_pair operator-(double_pair a, double_pair b) { return {_mm_sub_pd(a.v, b.v)}; }
inline double_pair operator*(double_pair a, double_pair b) { return {_mm_mul_pd(a.v, b.v)}; }
inline double_pair operator/(double_pair a, double_pair b) { return {_mm_div_pd(a.v, b.v)}; }
inline double_pair operator-(double_pair a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }
inline double_pair sqrt(double_pair a) { return {_mm_sqrt_pd(a.v)}; }
inline double_pair fabs(double_pair a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }

inline pair_mask operator<(double_pair a, double_pair b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline pair_mask operator<=(double_pair a, double_pair b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline pair_mask operator>(double_pair a, double_pair b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline pair_mask operator>=(double_pair a, double_pair b) { return {_mm_cmpge_pd(a.v, b.v)}; }
inline pair_mask operator&(pair_mask a, pair_mask b) { return {_mm_and_pd(a.v, b.v)}; }

// Bit 0 for lane 0 and bit 1 for lane 1 where the mask holds.
inline int lanes_set(pair_mask m) { return _mm_movemask_pd(m.v); }

// keep ? a : b, lane by lane.
inline double_pair chosen(pair_mask keep, double_pair a, double_pair b) {
  return {_mm_or_pd(_mm_and_pd(keep.v, a.v), _mm_andnot_pd(keep.v, b.v))};
}
// keep ? a : +0.
inline double_pair kept(pair_mask keep, double_pair a) { return {_mm_and_pd(keep.v, a.v)}; }

// std::min(a, b) and std::max(a, b) lane by lane: b where b < a (b > a),
// else a, as minpd and maxpd choose their second operand.
inline double_pair pair_min(double_pair a, double_pair b) { return {_mm_min_pd(b.v, a.v)}; }
inline double_pair pair_max(double_pair a, double_pair b) { return {_mm_max_pd(b.v, a.v)}; }

#else

struct double_pair {
  double v[2];
};
struct pair_mask {
  bool v[2];
};

inline double_pair pair_of(double a) { return {{a, a}}; }
inline double_pair pair_of(double lane0, double lane1) { return {{lane0, lane1}}; }
inline double_pair load_pair(const double* p) { return {{p[0], p[1]}}; }
inline double_pair load_first(const double* p, double fill) { return {{p[0], fill}}; }
inline void store_pair(double* p, double_pair a) {
  p[0] = a.v[0];
  p[1] = a.v[1];
}
inline void store_first(double* p, double_pair a) { p[0] = a.v[0]; }
inline double lane0(double_pair a) { return a.v[0]; }
inline double lane1(double_pair a) { return a.v[1]; }

template <class Op>
double_pair lanewise(double_pair a, double_pair b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1])}};
}
template <class Op>
pair_mask compared(double_pair a, double_pair b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1])}};
}

inline double_pair operator+(double_pair a, double_pair b) {
  return lanewise(a, b, [](double x, double y) { return x + y; });
}
inline double_pair operator-(double_pair a, double_pair b) {
  return lanewise(a, b, [](double x, double y) { return x - y; });
}
inline double_pair operator*(double_pair a, double_pair b) {
  return lanewise(a, b, [](double x, double y) { return x * y; });
}
inline double_pair operator/(double_pair a, double_pair b) {
  return lanewise(a, b, [](double x, double y) { return x / y; });
}
inline double_pair operator-(double_pair a) { return {{-a.v[0], -a.v[1]}}; }
inline double_pair sqrt(double_pair a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1])}}; }
inline double_pair fabs(double_pair a) { return {{std::fabs(a.v[0]), std::fabs(a.v[1])}}; }

inline pair_mask operator<(double_pair a, double_pair b) {
  return compared(a, b, [](double x, double y) { return x < y; });
}
inline pair_mask operator<=(double_pair a, double_pair b) {
  return compared(a, b, [](double x, double y) { return x <= y; });
}
inline pair_mask operator>(double_pair a, double_pair b) {
  return compared(a, b, [](double x, double y) { return x > y; });
}
inline pair_mask operator>=(double_pair a, double_pair b) {
  return compared(a, b, [](double x, double y) { return x >= y; });
}
inline pair_mask operator&(pair_mask a, pair_mask b) {
  return {{a.v[0] && b.v[0], a.v[1] && b.v[1]}};
}

inline int lanes_set(pair_mask m) { return (m.v[0] ? 1 : 0) | (m.v[1] ? 2 : 0); }

inline double_pair chosen(pair_mask keep, double_pair a, double_pair b) {
  return {{keep.v[0] ? a.v[0] : b.v[0], keep.v[1] ? a.v[1] : b.v[1]}};
}
inline double_pair kept(pair_mask keep, double_pair a) { return chosen(keep, a, pair_of(0)); }

inline double_pair pair_min(double_pair a, double_pair b) { return chosen(b < a, b, a); }
inline double_pair pair_max(double_pair a, double_pair b) { return chosen(b > a, b, a); }

#endif

}  // namespace psse
