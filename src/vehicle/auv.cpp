#include "vehicle/auv.h"

#include <cmath>

#include "config/config_reader.h"
#include "display/pane_layout.h"
#include "estimation/basin_reader.h"
#include "estimation/range_geometry.h"
#include "vehicle/scene_drawing.h"

namespace psse {

namespace {

// Draws discarded by every new vehicle, so that each run's noise starts
// further down the stream.
constexpr int discarded_draws = 333;

// A draw r gives the uniform value r / max, both ends reachable.
constexpr double draw_scale = random_generator::max;

double uniform(random_generator& rng) { return rng.draw() / draw_scale; }

// A wrong reading, uniform in [1, 11] whatever the true range.
double outlier_value(random_generator& rng) { return 1 + (10 * rng.draw()) / draw_scale; }

double noise(random_generator& rng) { return (rng.draw() / draw_scale - 0.5) * 0.001; }

// A reading is genuine when its uniform draw w has w - margin <= p_inlier,
// so with probability p_inlier + margin (0.52 for 0.5): a little more often
// than the observer assumes, whose confidence figures, computed with
// p_inlier, thus err on the low side.
constexpr double inlier_margin = 0.02;

bool is_outlier_draw(double w, double p_inlier) { return w - inlier_margin > p_inlier; }

}  // namespace

auv::auv(const std::filesystem::path& folder, random_generator& rng) {
  // The file is checked first: a vehicle that cannot be built leaves the
  // stream as it was.
  config_reader in(folder / auv_file);
  omega_sonar = in.read_double("omega_sonar");
  p2 = in.read_double("p2");
  p3 = in.read_double("p3");
  p4 = in.read_double("p4");
  read_basin(in, map);
  for (int i = 0; i < discarded_draws; ++i) rng.draw();
}

double outlier_probability(double p_inlier) {
  int wrong = 0;
  for (int r = 0; r <= random_generator::max; ++r)
    wrong += is_outlier_draw(r / draw_scale, p_inlier);
  return wrong / (random_generator::max + 1.0);
}

sonar_reading auv::step(run_state& run, random_generator& rng, const controller& waypoints,
                        double u1, double u2) {
  const double b = theta + alpha;
  double d = ray_range_to_map(x, y, b, map);
  sonar_reading reading{0, alpha, 1, theta};

  const double w = uniform(rng);
  if (is_outlier_draw(w, run.p_inlier)) {
    reading.flag = 0;
    d = outlier_value(rng);
  }
  d = d + noise(rng);
  reading.d = d;

  repere& view = run.frame(true_view_pane);
  view.clear();
  draw_map(view, map, waypoints);
  draw_vehicle(view, x, y, theta, alpha, d, clBlack, 1);
  plot_value(run.frame(range_pane), run.t, d, clBlack, 1.0);
  plot_value(run.frame(x_pane), run.t, x, clBlack, 1.0);
  plot_value(run.frame(y_pane), run.t, y, clBlack, 1.0);
  plot_value(run.frame(heading_pane), run.t, theta, clBlack, 1.0);
  plot_value(run.frame(speed_pane), run.t, v, clBlack, 1.0);
  run.frame(plane_pane).disc(x, y, clBlack, 1.0);

  // Explicit Euler: every new value from the old ones.
  const double dt = run.dt;
  const double x0 = x;
  const double y0 = y;
  const double theta0 = theta;
  const double v0 = v;
  const double alpha0 = alpha;
  x = x0 + dt * v0 * std::cos(theta0);
  y = y0 + dt * v0 * std::sin(theta0);
  theta = theta0 + dt * p4 * (u2 - u1);
  v = v0 + dt * (p3 * (u1 + u2) - p2 * v0);
  alpha = alpha0 + dt * omega_sonar;
  return reading;
}

}  // namespace psse
