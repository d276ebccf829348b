// The simulated vehicle: two thrusters, a sonar turning relative to the
// hull, the true basin map from "auv.txt", and its true state.
#pragma once

#include <filesystem>

#include "estimation/basin_map.h"
#include "vehicle/controller.h"
#include "vehicle/random_generator.h"
#include "vehicle/run_state.h"

namespace psse {

// What one step measures, all taken before the step's integration.
struct sonar_reading {
  double d;      // measured range, noise and perhaps an outlier included
  double alpha;  // sonar angle relative to the heading, exact
  int flag;      // 1 genuine, 0 outlier
  double theta;  // heading, exact
};

struct auv {
  double omega_sonar = 0;  // sonar turning rate relative to the hull, rad/s
  double p2 = 0;           // speed damping
  double p3 = 0;           // thrust gain
  double p4 = 0;           // turning gain
  basin_map map;
  double x = 2.0;
  double y = 2.0;
  double theta = -1.0;
  double v = 0.0;
  double alpha = 0.0;

  // A vehicle in a basin of nothing, at the initial state.
  auv() = default;
  // Reads "auv.txt" in `folder`, then consumes 333 draws of `rng`; throws
  // config_error on a bad file, in which case no draw is consumed.
  auv(const std::filesystem::path& folder, random_generator& rng);

  // Measures (the outlier draw and the noise from `rng`), draws the true
  // scene with the controller's waypoints, then integrates one step dt.
  sonar_reading step(run_state& run, random_generator& rng, const controller& waypoints, double u1,
                     double u2);
};

inline constexpr const char* auv_file = "auv.txt";

// The probability that the vehicle's draw makes a reading wrong, for the
// given probability of a genuine one: exact, over the generator's range.
double outlier_probability(double p_inlier);

}  // namespace psse
