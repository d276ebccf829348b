/*
 * Walks the sorted points and the running weight sum together in one linear pass, so parents come
 * out ascending.
 */
#include "particles/systematic_resampling.h"

namespace psse {

void systematic_resample(std::span<const double> weights, double U,
                         std::span<std::int64_t> parents) {
  const std::int64_t n = static_cast<std::int64_t>(weights.size());
  std::int64_t last = n - 1;
  while (last >= 0 && !(weights[last] > 0)) --last;
  // Also returns for empty input, before weights[0] is read.
  if (last < 0) {
    for (std::int64_t i = 0; i < n; ++i) parents[i] = i;
    return;
  }
  std::int64_t j = 0;
  double cumulative = weights[0];
  for (std::int64_t i = 0; i < n; ++i) {
    // Weights 0.5, 0, 0.5 with U = 0.1: points 0.1, 0.43, 0.77 get parents 0, 0, 2.
    const double u = U + static_cast<double>(i) / static_cast<double>(n);
    // An empty slot (weight 0) never holds a point: u >= W(j - 1) = W(j).
    while (j < last && u >= cumulative) {
      ++j;
      cumulative += weights[j];
    }
    parents[i] = j;
  }
}

}  // namespace psse
