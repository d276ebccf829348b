// Two doubles a register, SSE2, the lanes of simd_interval.h. Included only
// by the translation unit of its lane kernel: x86-64 has SSE2 everywhere.
#pragma once

#include <emmintrin.h>

#include <cmath>

namespace psse {

struct sse2_lanes {
  static constexpr int width = 2;
  using vec = __m128d;
  using mask = __m128d;  // all ones in a lane where it holds

  static vec set1(double a) { return _mm_set1_pd(a); }
  static vec load(const double* p) { return _mm_load_pd(p); }
  static void store(double* p, vec a) { _mm_store_pd(p, a); }
  static vec add(vec a, vec b) { return _mm_add_pd(a, b); }
  static vec sub(vec a, vec b) { return _mm_sub_pd(a, b); }
  static vec mul(vec a, vec b) { return _mm_mul_pd(a, b); }
  static vec div(vec a, vec b) { return _mm_div_pd(a, b); }
  // SSE2 has no rounding instruction: std::floor lane by lane.
  static vec floor(vec a) {
    alignas(16) double d[2];
    _mm_store_pd(d, a);
    return _mm_set_pd(std::floor(d[1]), std::floor(d[0]));
  }
  // a < b ? a : b and a > b ? a : b, lane by lane, NaN and zeros included.
  static vec lesser(vec a, vec b) { return _mm_min_pd(a, b); }
  static vec greater(vec a, vec b) { return _mm_max_pd(a, b); }

  static mask eq(vec a, vec b) { return _mm_cmpeq_pd(a, b); }
  static mask lt(vec a, vec b) { return _mm_cmplt_pd(a, b); }
  static mask le(vec a, vec b) { return _mm_cmple_pd(a, b); }
  static mask ge(vec a, vec b) { return _mm_cmpge_pd(a, b); }
  static mask gt(vec a, vec b) { return _mm_cmpgt_pd(a, b); }
  static mask unordered(vec a, vec b) { return _mm_cmpunord_pd(a, b); }
  // Equal bit patterns: both 32-bit halves of each lane equal.
  static mask same_bits(vec a, vec b) {
    const __m128i halves = _mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_castpd_si128(b));
    const __m128i swapped = _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_castsi128_pd(_mm_and_si128(halves, swapped));
  }

  static mask both(mask a, mask b) { return _mm_and_pd(a, b); }
  static mask either(mask a, mask b) { return _mm_or_pd(a, b); }
  // b where a does not hold.
  static mask but_not(mask a, mask b) { return _mm_andnot_pd(a, b); }
  // m ? a : b.
  static vec select(mask m, vec a, vec b) {
    return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b));
  }
  // Bit l for lane l.
  static unsigned bits(mask m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }
  static mask of_bits(unsigned b) {
    return _mm_castsi128_pd(
        _mm_set_epi64x(-static_cast<long long>((b >> 1) & 1), -static_cast<long long>(b & 1)));
  }
};

}  // namespace psse
