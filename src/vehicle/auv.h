// The simulated vehicle: two thrusters, a sonar turning relative to the
// hull, the true basin map from "auv.txt", and its true state.
#pragma once

#include <filesystem>

#include "display/colors.h"
#include "display/repere.h"
#include "estimation/basin_map.h"
#include "vehicle/random_generator.h"

namespace psse {

struct run_context;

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

  // Measures, draws the true scene, then integrates one step dt.
  sonar_reading step(run_context& ctx, double u1, double u2);
};

inline constexpr const char* auv_file = "auv.txt";

// The run context's vehicle map and its controller's waypoints.
void draw_map(run_context& ctx, repere& frame);
// The beam to `range` along theta + alpha, then the black hull bar.
void draw_vehicle(repere& frame, double x, double y, double theta, double alpha, double range,
                  color c, int pen_width);

}  // namespace psse
