// One reading of a vehicle that stands still, its beam square to a wall:
// the range is 10 - x, so the posterior of x is the uniform prior times the
// likelihood, a truncated normal beside a constant. The filter's weighted
// particles must give its mean and quantiles within Monte-Carlo error.
#include <gtest/gtest.h>

#include <cmath>

#include "estimation/basin_map.h"
#include "particles/particle_filter.h"

namespace psse {
namespace {

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
double normal_density(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2 * pi); }

// Prior uniform over [a, b] times (1 - e) N(x; mu, sigma²) + e / 10.
struct posterior {
  double mu, sigma, a, b, e;

  double alpha() const { return (a - mu) / sigma; }
  double beta() const { return (b - mu) / sigma; }
  double normal_mass() const { return normal_cdf(beta()) - normal_cdf(alpha()); }
  double mass() const { return (1 - e) * normal_mass() + e / 10 * (b - a); }

  // The truncated normal's first two moments times its mass, and the
  // constant's.
  double moment(int k) const {
    const double pa = normal_density(alpha()), pb = normal_density(beta());
    const double Z = normal_mass();
    const double mean = mu + sigma * (pa - pb) / Z;
    const double variance =
        sigma * sigma * (1 + (alpha() * pa - beta() * pb) / Z - ((pa - pb) / Z) * ((pa - pb) / Z));
    const double normal = k == 1 ? mean * Z : (variance + mean * mean) * Z;
    const double flat = k == 1 ? (b * b - a * a) / 2 : (b * b * b - a * a * a) / 3;
    return ((1 - e) * normal + e / 10 * flat) / mass();
  }
  double mean() const { return moment(1); }
  double variance() const { return moment(2) - mean() * mean(); }

  double cdf(double x) const {
    return ((1 - e) * (normal_cdf((x - mu) / sigma) - normal_cdf(alpha())) + e / 10 * (x - a)) /
           mass();
  }
  double density(double x) const {
    return ((1 - e) * normal_density((x - mu) / sigma) / sigma + e / 10) / mass();
  }
  double quantile(double p) const {
    double lo = a, hi = b;
    for (int i = 0; i < 200; ++i) {
      const double m = 0.5 * (lo + hi);
      (cdf(m) < p ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
  }
};

struct still_case {
  double x_lo, x_hi, p_inlier, range_floor, d;
};

TEST(ParticlePosterior, StillVehicleFacingAWallGivesTheClosedForm) {
  // Near the domain's lower end, where the truncation shifts the mean; a
  // genuine reading only, then an even mixture on a wider domain, whose
  // constant part pulls the mean and the upper quantile inward.
  const still_case cases[] = {{2, 2.1, 1, 0.008, 7.995}, {2, 3, 0.5, 0.008, 7.995}};
  for (const still_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "p_inlier " << c.p_inlier << " domain " << c.x_hi);
    particle_model model;
    model.map.add_wall(10, -1, 10, 11);
    model.domain[1] = interval(c.x_lo, c.x_hi);
    model.domain[2] = interval(4, 6);
    model.domain[3] = interval(-pi, pi);
    model.domain[4] = interval(0, 0);
    model.p_inlier = c.p_inlier;
    particle_settings settings;
    settings.count = 200000;
    settings.noise_xy = settings.noise_theta = settings.noise_v = 0;
    settings.range_floor = c.range_floor;
    particle_filter filter(settings, model, 3);
    const particle_estimate& est = filter.step(c.d, 0, interval(0, 0), 0, 0);

    const double sigma = std::sqrt((0.001 * c.d) * (0.001 * c.d) + c.range_floor * c.range_floor);
    const posterior post{10 - c.d, sigma, c.x_lo, c.x_hi, 1 - c.p_inlier};
    // The self-normalised weights' error: Var/ESS bounds the mean's variance
    // (for Gaussian weights over a uniform prior it is twice it), and a
    // quantile's is p(1 - p)/ESS over the density there squared. Five such
    // deviations.
    const double ess = est.ess;
    EXPECT_NEAR(est.mean[0], post.mean(), 5 * std::sqrt(post.variance() / ess));
    for (double p : {0.025, 0.975}) {
      const double q = post.quantile(p);
      const double tolerance = 5 * std::sqrt(p * (1 - p) / ess) / post.density(q);
      EXPECT_NEAR(p < 0.5 ? est.central[1].inf : est.central[1].sup, q, tolerance) << p;
    }
    // y is untouched by the reading, the heading and the speed fixed.
    EXPECT_NEAR(est.mean[1], 5, 5 * std::sqrt(4.0 / 12 / ess));
    EXPECT_EQ(est.mean[2], 0);
    EXPECT_EQ(est.mean[3], 0);
    EXPECT_GE(est.hull[1].inf, c.x_lo);
    EXPECT_LE(est.hull[1].sup, c.x_hi);
    EXPECT_EQ(est.event, particle_event::resampled);
  }
}

}  // namespace
}  // namespace psse
