// A sampling-importance-resampling filter over the same readings as the set
// estimator: N weighted particles of (x, y, heading, speed), moved by the
// observer's motion model plus process noise, weighted by a robust range
// likelihood and bounded by the heading measurement. Beside the guaranteed
// box it gives what a probabilistic user expects: a mean, a 95 % box and
// the hull of its particles.
#pragma once

#include <cstdint>
#include <vector>

#include "estimation/basin_map.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "particles/beam_range.h"
#include "particles/particle_random.h"
#include "particles/weighted_quantile.h"

namespace psse {

// The filter's settings, each with the default the README states.
struct particle_settings {
  long long count = 10000;      // N
  double noise_xy = 0.01;       // m: standard deviation of x and of y added per step
  double noise_theta = 0.0002;  // rad per step
  double noise_v = 0.01;        // m/s per step
  double range_floor = 0.03;    // s0, m: the likelihood's spread beside 0.001 d
};

// What the filter knows of the experiment: the observer's motion model and
// start-up domain, its map and the probability of a genuine reading.
struct particle_model {
  double dt = 0.01;
  double p2 = 0, p3 = 0, p4 = 0;
  box domain = box(4);  // x, y, heading, speed at start-up ("observer.txt")
  basin_map map;
  double p_inlier = 0.5;
};

enum class particle_event {
  none,
  resampled,      // the effective sample size fell under N/2
  reinitialised,  // every weight was zero: drawn again over the domain
};

// The posterior of one step, the state the step measured from.
struct particle_estimate {
  double mean[4] = {0, 0, 0, 0};  // x, y, heading, speed
  box central = box(4);           // per component the 2.5 % and 97.5 % quantiles
  box hull = box(4);              // per component the smallest and largest particle
  double ess = 0;                 // effective sample size after weighting, before resampling
  particle_event event = particle_event::none;
};

class particle_filter {
 public:
  // Draws nothing until the first step; `seed` starts the filter's own
  // streams, independent of the vehicle's.
  particle_filter(const particle_settings& settings, const particle_model& model,
                  std::uint64_t seed, int threads = 1);

  // One step: on the first, N particles uniform over the domain with the
  // heading within H; then weight by the range d along the beam at alpha
  // from the heading and the heading bound H, summarise, resample when
  // needed and carry every particle forward with the controls u1, u2.
  const particle_estimate& step(double d, double alpha, const interval& H, double u1, double u2);

  const particle_estimate& estimate() const { return estimate_; }
  long long size() const { return settings_.count; }

 private:
  // One block's share of a step's sums. The blocks have a fixed size and are
  // summed in their order, so the sums do not depend on the thread count.
  struct block_sums {
    double weight = 0;
    double weighted[4] = {0, 0, 0, 0};
    double squares = 0;
    double lo[4] = {0, 0, 0, 0}, hi[4] = {0, 0, 0, 0};
    bool any = false;  // a particle of positive weight
  };

  template <class Body>
  void for_each_block(Body&& body);
  void draw_particles(const interval& H, double v_lo, double v_hi);
  double weigh(double d, double alpha, const interval& H);
  void summarise(double total);
  void resample();
  void predict(const interval& H, double u1, double u2);

  // Implementation's storage: structure of arrays, allocated once.
  particle_settings settings_;
  particle_model model_;
  std::uint64_t seed_;
  int threads_;
  long long steps_ = 0;
  particle_estimate estimate_;

  beam_map beams_;
  normal_ziggurat normal_;
  std::vector<double> x_, y_, theta_, v_, w_;
  std::vector<double> x_copy_, y_copy_, theta_copy_, v_copy_;  // resampling's targets
  std::vector<std::uint64_t> streams_;                         // one per slot
  std::uint64_t resampling_stream_;
  std::vector<std::int64_t> parents_;
  std::vector<block_sums> blocks_;
  // One per component on several threads, which select the four at once;
  // one alone on one thread.
  std::vector<quantile_selector> quantiles_;
};

}  // namespace psse
