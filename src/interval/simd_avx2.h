// Four doubles a register, AVX2, the lanes of simd_interval.h. Included only
// by the translation unit of its lane kernel, which is built for AVX2 and
// run where the processor has it.
#pragma once

#include <immintrin.h>

namespace psse {

struct avx2_lanes {
  static constexpr int width = 4;
  using vec = __m256d;
  using mask = __m256d;  // all ones in a lane where it holds

  static vec set1(double a) { return _mm256_set1_pd(a); }
  static vec load(const double* p) { return _mm256_load_pd(p); }
  static void store(double* p, vec a) { _mm256_store_pd(p, a); }
  static vec add(vec a, vec b) { return _mm256_add_pd(a, b); }
  static vec sub(vec a, vec b) { return _mm256_sub_pd(a, b); }
  static vec mul(vec a, vec b) { return _mm256_mul_pd(a, b); }
  static vec div(vec a, vec b) { return _mm256_div_pd(a, b); }
  static vec floor(vec a) { return _mm256_floor_pd(a); }
  // a < b ? a : b and a > b ? a : b, lane by lane, NaN and zeros included.
  static vec lesser(vec a, vec b) { return _mm256_min_pd(a, b); }
  static vec greater(vec a, vec b) { return _mm256_max_pd(a, b); }

  static mask eq(vec a, vec b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static mask lt(vec a, vec b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static mask le(vec a, vec b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static mask ge(vec a, vec b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static mask gt(vec a, vec b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static mask unordered(vec a, vec b) { return _mm256_cmp_pd(a, b, _CMP_UNORD_Q); }
  static mask same_bits(vec a, vec b) {
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
  }

  static mask both(mask a, mask b) { return _mm256_and_pd(a, b); }
  static mask either(mask a, mask b) { return _mm256_or_pd(a, b); }
  // b where a does not hold.
  static mask but_not(mask a, mask b) { return _mm256_andnot_pd(a, b); }
  // m ? a : b.
  static vec select(mask m, vec a, vec b) { return _mm256_blendv_pd(b, a, m); }
  // Bit l for lane l.
  static unsigned bits(mask m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  static mask of_bits(unsigned b) {
    const __m256i lane_bit = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(b), lane_bit);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, lane_bit));
  }
};

}  // namespace psse
