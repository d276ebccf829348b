// The body of every lane_ops_ entry point, for its lane type L.
#pragma once

#include "interval/simd_interval.h"
#include "interval/simd_interval_lanes.h"

namespace psse::test_support {

// Each pass copies width cases into buffers, computes them together and scatters the results by
// case. Passes are always full, so n must be a multiple of width.
template <class L>
void lane_ops(const double* xi, const double* xs, const double* yi, const double* ys, int n,
              double* out) {
  constexpr int width = L::width;
  // 64 bytes is the size of eight doubles, enough alignment for the widest vector.
  alignas(64) double in[4][width];
  alignas(64) double got[lane_outputs][width];
  for (int k = 0; k < n; k += width) {
    for (int l = 0; l < width; ++l) {
      in[0][l] = xi[k + l], in[1][l] = xs[k + l], in[2][l] = yi[k + l], in[3][l] = ys[k + l];
    }
    const lane_interval<L> X = {L::load(in[0]), L::load(in[1])};
    const lane_interval<L> Y = {L::load(in[2]), L::load(in[3])};
    const lane_interval<L> product = mul_lanes<L>(X, Y);
    const lane_interval<L> sum = add_lanes<L>(X, Y);
    typename L::mask empty;
    const lane_interval<L> meet = intersect_lanes<L>(X, Y, &empty);
    L::store(got[0], product.inf), L::store(got[1], product.sup);
    L::store(got[2], sum.inf), L::store(got[3], sum.sup);
    L::store(got[4], meet.inf), L::store(got[5], meet.sup);
    const unsigned empty_bits = L::bits(empty);
    for (int l = 0; l < width; ++l) {
      // Results are stored by quantity, then lane, but out is ordered by case: with k = 4 and l =
      // 1, case 5 starts at out[35].
      for (int o = 0; o < lane_outputs - 1; ++o) out[lane_outputs * (k + l) + o] = got[o][l];
      out[lane_outputs * (k + l) + lane_outputs - 1] = (empty_bits >> l) & 1 ? 1.0 : 0.0;
    }
  }
}

}  // namespace psse::test_support
