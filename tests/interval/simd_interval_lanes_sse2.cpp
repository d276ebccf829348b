/*
 * Instantiates the same kernel with sse2_lanes, again only on x86-64; elsewhere the unit has no
 * definitions.
 */
#include "interval/simd_interval_lanes.h"

#if defined(__x86_64__)
#include "interval/simd_interval_lanes_kernel.h"
#include "interval/simd_sse2.h"

void psse::test_support::lane_ops_sse2(const double* xi, const double* xs, const double* yi,
                                       const double* ys, int n, double* out) {
  lane_ops<sse2_lanes>(xi, xs, yi, ys, n, out);
}
#endif
