// The lane operations of simd_interval.h over a table of cases, one entry
// point per lane type, each in a translation unit of its own built for its
// instruction set. Case k is X = [xi[k], xs[k]], Y = [yi[k], ys[k]]; n is a
// multiple of 8. out[7 k ..] = X·Y inf and sup, X+Y inf and sup, X∩Y inf
// and sup, then 1 where X∩Y is empty, else 0.
#pragma once

namespace psse::test_support {

inline constexpr int lane_outputs = 7;

void lane_ops_sse2(const double* xi, const double* xs, const double* yi, const double* ys, int n,
                   double* out);
void lane_ops_avx2(const double* xi, const double* xs, const double* yi, const double* ys, int n,
                   double* out);
void lane_ops_avx512(const double* xi, const double* xs, const double* yi, const double* ys, int n,
                     double* out);

}  // namespace psse::test_support
