#include "app/run/run_simulation.h"

#include <cmath>
#include <utility>

#include "config/number_text.h"

namespace psse {

namespace {

// "info.txt" is Latin-1 with CR LF line ends, as the original log is.
constexpr const char* log_line_end = "\r\n";
constexpr const char* log_title =
    "D\xE9"
    "but";

std::string log_tail(int k, double t, double dt) {
  std::string s;
  s += "k = " + std::to_string(k) + log_line_end;
  s += "t = " + significant_digits(t, 6) + log_line_end;
  s += "dt = " + significant_digits(dt, 6) + log_line_end;
  return s;
}

struct step_runner {
  run_context& ctx;
  const run_options& options;
  run_result& result;
  double u1 = 0, u2 = 0;

  // One step of either phase; the observer step is given the measurements.
  step_record measure_and_observe(bool tracking) {
    ctx.state.t = ctx.state.t + ctx.state.dt;
    ++result.k;
    step_record record;
    record.k = result.k;
    record.t = ctx.state.t;
    record.tracking = tracking;
    record.x = ctx.vehicle.x;
    record.y = ctx.vehicle.y;
    record.theta = ctx.vehicle.theta;
    record.v = ctx.vehicle.v;
    record.u1 = u1;
    record.u2 = u2;
    record.reading = ctx.vehicle.step(ctx.state, ctx.rng, ctx.ctrl, u1, u2);
    if (std::isinf(record.reading.d)) result.unbounded_range = true;
    const interval R = range_measurement(record.reading.d);
    const interval H = heading_measurement(record.reading.theta);
    const sonar_reading& r = record.reading;
    record.outcome =
        tracking ? ctx.obs.tracking_step(ctx.state, ctx.world(), u1, u2, R, r.alpha, r.flag, H)
                 : ctx.obs.startup_step(ctx.state, ctx.world(), u1, u2, R, r.alpha, r.flag, H);
    record.obs = &ctx.obs;
    return record;
  }

  void report(step_record& record) {
    record.waypoint = ctx.ctrl.current;
    if (options.on_step) options.on_step(record);
  }

  bool cancelled() {
    if (options.cancelled && options.cancelled()) {
      result.reason = run_end::cancelled;
      return true;
    }
    return false;
  }
};

}  // namespace

const char* describe(run_end reason) {
  switch (reason) {
    case run_end::controller_finished:
      return "the controller finished its list";
    case run_end::estimate_empty:
      return "the estimate became empty";
    case run_end::step_limit:
      return "the step limit was reached";
    case run_end::cancelled:
      return "the run was stopped";
  }
  return "";
}

const char* short_name(run_end reason) {
  switch (reason) {
    case run_end::controller_finished:
      return "finished";
    case run_end::estimate_empty:
      return "empty";
    case run_end::step_limit:
      return "step limit";
    case run_end::cancelled:
      return "stopped";
  }
  return "";
}

interval range_measurement(double d) { return d * interval(0.999, 1.001); }

interval heading_measurement(double theta) { return interval(theta) + interval(-0.001, 0.001); }

run_result run_simulation(run_context& ctx, observer fresh_observer, auv fresh_vehicle,
                          const run_options& options) {
  run_result result;
  result.log = std::string(log_title) + log_line_end;
  ctx.obs = std::move(fresh_observer);
  ctx.obs.reset();
  ctx.vehicle = std::move(fresh_vehicle);
  step_runner runner{ctx, options, result};

  for (int i = 0; i <= ctx.obs.m; ++i) {
    if (runner.cancelled()) return result;
    runner.u1 = runner.u2 = 0.0;
    step_record record = runner.measure_and_observe(false);
    runner.report(record);
  }
  result.reason = run_end::controller_finished;
  while (!ctx.ctrl.finished()) {
    if (result.k >= options.max_steps) {
      result.reason = run_end::step_limit;
      break;
    }
    if (runner.cancelled()) return result;
    step_record record = runner.measure_and_observe(true);
    if (is_empty(ctx.obs.estimate)) {
      result.reason = run_end::estimate_empty;
      runner.report(record);
      break;
    }
    ctx.ctrl.command(ctx.state.dt, ctx.obs.estimate, runner.u1, runner.u2);
    runner.report(record);
  }
  result.log += log_tail(result.k, ctx.state.t, ctx.state.dt);
  return result;
}

}  // namespace psse
