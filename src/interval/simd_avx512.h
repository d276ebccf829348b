// Eight doubles a register, AVX-512F, the lanes of simd_interval.h, with
// mask registers. Included only by the translation unit of its lane kernel,
// which is built for AVX-512F and run where the processor has it.
#pragma once

#include <immintrin.h>

namespace psse {

struct avx512_lanes {
  static constexpr int width = 8;
  using vec = __m512d;
  using mask = __mmask8;

  static vec set1(double a) { return _mm512_set1_pd(a); }
  static vec load(const double* p) { return _mm512_load_pd(p); }
  static void store(double* p, vec a) { _mm512_store_pd(p, a); }
  static vec add(vec a, vec b) { return _mm512_add_pd(a, b); }
  static vec sub(vec a, vec b) { return _mm512_sub_pd(a, b); }
  static vec mul(vec a, vec b) { return _mm512_mul_pd(a, b); }
  static vec div(vec a, vec b) { return _mm512_div_pd(a, b); }
  static vec floor(vec a) {
    return _mm512_maskz_roundscale_pd(0xff, a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  }
  // a < b ? a : b and a > b ? a : b, lane by lane, NaN and zeros included.
  // In every lane of a full mask: the unmasked forms start from a register
  // the compiler takes for uninitialised.
  static vec lesser(vec a, vec b) { return _mm512_maskz_min_pd(0xff, a, b); }
  static vec greater(vec a, vec b) { return _mm512_maskz_max_pd(0xff, a, b); }

  static mask eq(vec a, vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static mask lt(vec a, vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static mask le(vec a, vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  static mask ge(vec a, vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static mask gt(vec a, vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static mask unordered(vec a, vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_UNORD_Q); }
  static mask same_bits(vec a, vec b) {
    return _mm512_cmpeq_epi64_mask(_mm512_castpd_si512(a), _mm512_castpd_si512(b));
  }

  static mask both(mask a, mask b) { return static_cast<mask>(a & b); }
  static mask either(mask a, mask b) { return static_cast<mask>(a | b); }
  // b where a does not hold.
  static mask but_not(mask a, mask b) { return static_cast<mask>(~a & b); }
  // m ? a : b.
  static vec select(mask m, vec a, vec b) { return _mm512_mask_blend_pd(m, b, a); }
  // Bit l for lane l.
  static unsigned bits(mask m) { return m; }
  static mask of_bits(unsigned b) { return static_cast<mask>(b); }
};

}  // namespace psse
