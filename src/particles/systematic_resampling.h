// Systematic resampling: one uniform offset U in [0, 1/N) and the N points
// u_i = U + i/N. Particle j is the parent of every point that falls in its
// slot [W(j-1), W(j)) of the cumulative weights, so it gets floor(N w_j) or
// ceil(N w_j) copies, and a particle of weight 0 none.
#pragma once

#include <cstdint>
#include <span>

namespace psse {

// parents[i]: the particle slot i copies; weights normalised, parents as
// long as weights. A point that rounding leaves past the last cumulative
// weight goes to the last particle of positive weight. All weights zero:
// every slot keeps its own particle.
void systematic_resample(std::span<const double> weights, double U,
                         std::span<std::int64_t> parents);

}  // namespace psse
