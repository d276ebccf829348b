/*
 * Instantiates the shared lane kernel with avx2_lanes; on targets other than x86-64 it defines
 * nothing.
 */
#include "interval/simd_interval_lanes.h"

#if defined(__x86_64__)
#include "interval/simd_avx2.h"
#include "interval/simd_interval_lanes_kernel.h"

void psse::test_support::lane_ops_avx2(const double* xi, const double* xs, const double* yi,
                                       const double* ys, int n, double* out) {
  lane_ops<avx2_lanes>(xi, xs, yi, ys, n, out);
}
#endif
