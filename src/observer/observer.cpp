/*
 * Fills the estimator's record from its settings file and prepares it for a run. Overrides go into
 * the reader first, then the settings and the basin map are read through it, and the state bounds
 * are built from the limits just read. Construction leaves the estimate at its default; reset
 * copies the bounds into it.
 */
#include "observer/observer.h"

#include <numeric>
#include <string>

#include "config/config_reader.h"
#include "config/number_text.h"
#include "estimation/basin_reader.h"
#include "observer/setting_rules.h"
#include "vehicle/run_state.h"

namespace psse {

namespace {

void read_settings(config_reader& in, observer& o, config_warnings& warnings) {
  o.m = in.read_int("m", 0, max_window);
  if (o.m == 0)
    warnings.push_back(in.warning("m = 0: the window holds no reading, so there is no estimate"));
  o.q = in.read_int("q", 0, max_window);
  // The paving asks m - q readings to agree: m = 5 with q = 5 asks for 0. An m of 0 already has
  // its own warning.
  if (o.m > 0 && o.q >= o.m) {
    warnings.push_back(in.warning("q = " + std::to_string(o.q) +
                                  " is not less than m = " + std::to_string(o.m) +
                                  ": every state passes the relaxed intersection, so the readings "
                                  "narrow nothing"));
  }
  // Negative budgets are accepted: the paving then never bisects, while 0 still allows one
  // bisection.
  o.budget_startup = in.read_int("budget_startup", -max_budget, max_budget);
  o.budget_tracking = in.read_int("budget_tracking", -max_budget, max_budget);
  o.omega_sonar = in.read_double("omega_sonar");
  o.p2 = in.read_double("p2");
  if (divides_backward_model_by_zero(run_dt, o.p2)) {
    in.fail("p2 = 100 makes the backward motion model divide by zero");
  }
  o.p3 = in.read_double("p3");
  o.p4 = in.read_double("p4");
  o.x_min = in.read_double("x_min");
  o.x_max = in.read_double("x_max");
  o.y_min = in.read_double("y_min");
  o.y_max = in.read_double("y_max");
  o.theta_min = in.read_double("theta_min");
  o.theta_max = in.read_double("theta_max");
  o.v_min = in.read_double("v_min");
  o.v_max = in.read_double("v_max");
}

}  // namespace

observer::observer(const std::filesystem::path& folder) {
  config_warnings ignored;
  *this = observer(folder, ignored);
}

observer::observer(const std::filesystem::path& folder, std::vector<std::string>& warnings)
    : observer(folder, warnings, {}) {}

observer::observer(const std::filesystem::path& folder, std::vector<std::string>& warnings,
                   const std::vector<setting_override>& overrides) {
  config_reader in(folder / observer_file);
  // Must precede the reads below, which take their values from the reader.
  for (const setting_override& o : overrides) {
    in.override_value(o.name, o.value, "--set " + o.name + "=" + round_trip(o.value));
  }
  read_settings(in, *this, warnings);
  read_basin(in, map);
  // Components count from 1: x, y, heading, speed.
  bounds[1] = interval(x_min, x_max);
  bounds[2] = interval(y_min, y_max);
  bounds[3] = interval(theta_min, theta_max);
  bounds[4] = interval(v_min, v_max);
}

int outliers_in_window(const observer& obs) {
  // With m = 10 and flags 1, 0, 1 this gives 10 - 2 = 8: one outlier and seven entries still to
  // come.
  return obs.m - std::accumulate(obs.window_flag.begin(), obs.window_flag.end(), 0);
}

void observer::reset() {
  trace_x.clear();
  trace_y.clear();
  trace_theta.clear();
  trace_alpha.clear();
  trace_range.clear();
  // Also revives an estimate that an empty paving left empty.
  estimate = bounds;
}

}  // namespace psse
