// The likelihood of a sonar reading d for a particle whose beam meets the
// map at range r: a genuine reading with probability 1 - e, Gaussian about
// r, or a wrong one, uniform over [1, 11] whatever r:
//
//   L(r) = (1 - e) N(d; r, σ²) + e U[1, 11](d),   σ² = (0.001 d)² + s0²
//
// σ comes from the reading, not from r, so it is the same for every
// particle of a step and so is the Gaussian's constant.
#pragma once

#include <cmath>
#include <limits>

#include "interval/interval.h"

namespace psse {

// The wrong readings' uniform range and its density.
inline constexpr double outlier_low = 1, outlier_high = 11;
inline constexpr double outlier_density = 1 / (outlier_high - outlier_low);

class range_likelihood {
 public:
  // e = 1 - p_inlier; s0 = range_floor > 0. A reading that is not finite
  // (the vehicle's beam met nothing) has likelihood 0 for every r.
  range_likelihood(double d, double p_inlier, double range_floor) : d_(d) {
    const double e = 1 - p_inlier;
    outlier_part_ = outlier_low <= d && d <= outlier_high ? e * outlier_density : 0;
    if (!std::isfinite(d)) return;
    const double spread = 0.001 * d;
    variance_ = spread * spread + range_floor * range_floor;
    normal_scale_ = (1 - e) / std::sqrt(2 * pi * variance_);
    // Past the cutoff the Gaussian part is below e^-40 (< 2^-54) of the
    // outlier part, under half an ulp of it, or exp(-z²/2) underflows to 0
    // (z²/2 > 746): the sum is the same to the bit without calling exp.
    cutoff_ = outlier_part_ > 0 ? 2 * (std::log(normal_scale_ / outlier_part_) + 40) : 1492;
  }

  // r = +infinity (the beam meets nothing) leaves the outlier part alone.
  double operator()(double r) const {
    if (!(r < std::numeric_limits<double>::infinity())) return outlier_part_;
    const double e = d_ - r;
    const double z2 = e * e / variance_;
    if (!(z2 <= cutoff_)) return outlier_part_;
    return normal_scale_ * std::exp(-0.5 * z2) + outlier_part_;
  }

  double outlier_part() const { return outlier_part_; }

 private:
  double d_;
  double variance_ = 1;
  double normal_scale_ = 0;
  double outlier_part_ = 0;
  double cutoff_ = -1;  // no Gaussian part at all
};

}  // namespace psse
