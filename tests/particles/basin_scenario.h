// The bundled experiment's conditions, made without its files: the basin
// (a square of 10 m with a pillar), the observer's model, and the readings
// of a vehicle that stands at (2, 2) heading -1 for 51 steps, then steers
// from waypoint to waypoint with the bundled controller's two turning
// commands, its sonar turning at 12 rad/s and about half its readings wrong.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "estimation/basin_map.h"
#include "estimation/range_geometry.h"
#include "interval/interval.h"
#include "particles/particle_filter.h"

namespace psse::test_support {

inline basin_map bundled_basin() {
  basin_map map;
  map.add_circle(6.5, 6.5, 0.8);
  map.add_wall(0, 0, 10, 0);
  map.add_wall(10, 0, 10, 10);
  map.add_wall(10, 10, 0, 10);
  map.add_wall(0, 10, 0, 0);
  return map;
}

inline particle_model bundled_model() {
  particle_model m;
  m.dt = 0.01;
  m.p2 = 1;
  m.p3 = 7.5;
  m.p4 = 10;
  m.domain[1] = interval(0, 10);
  m.domain[2] = interval(0, 10);
  m.domain[3] = interval(-3.2, 3.2);
  m.domain[4] = interval(0, 0.5);
  m.map = bundled_basin();
  m.p_inlier = 0.5;
  return m;
}

// One step's reading and controls, and the true state it was measured from.
struct scenario_step {
  double d, alpha;
  interval H;
  double u1, u2;
  double x, y, theta, v;
};

inline std::vector<scenario_step> bundled_readings(int steps, std::uint64_t seed = 1) {
  const basin_map map = bundled_basin();
  const double dt = 0.01, p2 = 1, p3 = 7.5, p4 = 10, sonar_rate = 12;
  const double waypoints[][2] = {{5, 3}, {8, 6}, {4.5, 8.5}, {2, 5.5}};
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  double x = 2, y = 2, theta = -1, v = 0, alpha = 0;
  int target = 0;
  std::vector<scenario_step> out;
  for (int k = 1; k <= steps; ++k) {
    double d = ray_range_to_map(x, y, theta + alpha, map);
    if (unit(rng) > 0.52) d = 1 + 10 * unit(rng);
    d += (unit(rng) - 0.5) * 0.001;
    double u1 = 0, u2 = 0;
    if (k > 51) {
      const double* g = waypoints[target % 4];
      if (std::hypot(g[0] - x, g[1] - y) < 0.7) g = waypoints[++target % 4];
      const double error = std::remainder(std::atan2(g[1] - y, g[0] - x) - theta, two_pi);
      u1 = error > 0.05 ? 0 : (error < -0.05 ? 0.2 : 0.1);
      u2 = 0.2 - u1;
    }
    out.push_back({d, alpha, interval(theta) + interval(-0.001, 0.001), u1, u2, x, y, theta, v});
    const double x0 = x, y0 = y, theta0 = theta, v0 = v;
    x = x0 + dt * v0 * std::cos(theta0);
    y = y0 + dt * v0 * std::sin(theta0);
    theta = theta0 + dt * p4 * (u2 - u1);
    v = v0 + dt * (p3 * (u1 + u2) - p2 * v0);
    alpha = alpha + dt * sonar_rate;
  }
  return out;
}

}  // namespace psse::test_support
